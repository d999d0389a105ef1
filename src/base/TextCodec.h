#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>

class QFileDevice;
class QSaveFile;

namespace kestrel {

/// Encoding of the files and serial text that the program writes.
enum class Encoding { Gbk, Utf8 };

void setOutputEncoding(Encoding e);
Encoding outputEncoding();
/// "gbk" / "utf8" (case-insensitive); false for anything else.
bool parseEncodingName(const QString& name, Encoding* out);

/// True when every byte is plain ASCII (the same text in GBK, UTF-8 and Latin-1).
bool isAscii(QByteArrayView bytes);
/// True when the bytes are well-formed UTF-8.
bool isValidUtf8(const QByteArray& bytes);
/// Reads a file's bytes: UTF-8 (byte-order mark dropped) when valid, GBK otherwise.
QString decodeFileText(const QByteArray& bytes);
/// GBK bytes (from an instrument or a file) to text.
QString fromGbk(const QByteArray& bytes);
/// Text to GBK; a character GBK cannot hold becomes "?" and is counted in *unencodable.
QByteArray toGbk(const QString& text, int* unencodable = nullptr);
/// Text in the chosen output encoding.
QByteArray encodeOutput(const QString& text, int* unencodable = nullptr);
/// Number of GBK bytes the text takes.
int gbkLength(const QString& text);
/// Exactly `width` GBK bytes: the text cut before a character that would not fit
/// whole (a double-byte character is never split), then padded with blanks.
QByteArray gbkFixedWidth(const QString& text, int width);

/// Turns every line end (LF or CR LF) into CR LF.
QString withCrLf(const QString& text);

/// Writes the bytes to `path` so that either the whole new file or the old one stays:
/// a temporary file is written, flushed and renamed over the target. Returns an
/// empty text on success, else the system's error text.
QString writeFileAtomically(const QString& path, const QByteArray& bytes);

/// writeFileAtomically for bytes that come in pieces (an export of 100 000 points is
/// never held whole): write() each piece, then commit(). Until commit() the target is
/// untouched; a file that is dropped without commit() leaves the old one.
class AtomicFile {
public:
    explicit AtomicFile(const QString& path);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    /// False once anything failed (the first failure's text is kept).
    bool write(QByteArrayView bytes);
    /// Puts the new file in place; an empty text on success, else the system's error text.
    QString commit();

private:
    std::unique_ptr<QFileDevice> m_device; ///< a QSaveFile, or the device written directly
    QSaveFile* m_save = nullptr;            ///< m_device when it is a QSaveFile
    QString m_error;
};

} // namespace kestrel
