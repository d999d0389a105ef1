#include "base/TextCodec.h"
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <atomic>

namespace kestrel {

namespace {
std::atomic<Encoding> g_encoding{Encoding::Gbk};
}

void setOutputEncoding(Encoding e) { g_encoding = e; }
Encoding outputEncoding() { return g_encoding; }

bool parseEncodingName(const QString& name, Encoding* out)
{
    const QString n = name.trimmed().toLower();
    if (n == "gbk") { *out = Encoding::Gbk; return true; }
    if (n == "utf8" || n == "utf-8") { *out = Encoding::Utf8; return true; }
    return false;
}

bool isValidUtf8(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) { ++i; continue; }
        int len;
        uint32_t cp;
        if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
        else return false;
        if (i + len > n) return false;
        for (int k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values beyond Unicode are not UTF-8.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)
            || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

QString fromGbk(const QByteArray& bytes)
{
    // GBK holds ASCII as it is: a plain ASCII text (most of what instruments send)
    // needs no converter.
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    // Opening a converter is costly next to decoding a short text: keep one per thread.
    thread_local QStringDecoder dec("GBK");
    if (!dec.isValid())
        return QString::fromLatin1(bytes);
    dec.resetState();
    QString out = dec.decode(bytes);
    dec.resetState();
    return out;
}

QString decodeFileText(const QByteArray& bytes)
{
    if (isValidUtf8(bytes)) {
        QString s = QString::fromUtf8(bytes);
        if (s.startsWith(QChar(0xFEFF)))
            s.remove(0, 1);
        return s;
    }
    return fromGbk(bytes);
}

QByteArray toGbk(const QString& text, int* unencodable)
{
    if (unencodable)
        *unencodable = 0;
    bool ascii = true;
    for (QChar c : text)
        if (c.unicode() >= 0x80) { ascii = false; break; }
    if (ascii)
        return text.toLatin1();

    {
        // Usual case: the whole text encodes without a substitution.
        thread_local QStringEncoder enc("GBK");
        enc.resetState();
        QByteArray whole = enc.encode(text);
        const bool failed = enc.hasError();
        enc.resetState();
        if (!failed)
            return whole;
    }
    // Some character has no GBK form: encode one code point at a time so that each
    // such character becomes "?" and is counted.
    QByteArray out;
    out.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() < 0x80) { out.append(char(c.unicode())); continue; }
        const qsizetype len = (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
        QStringEncoder one("GBK");
        const QByteArray b = one.encode(QStringView(text).mid(i, len));
        if (one.hasError() || b.isEmpty()) {
            out.append('?');
            if (unencodable) ++*unencodable;
        } else {
            out.append(b);
        }
        i += len - 1;
    }
    return out;
}

QByteArray encodeOutput(const QString& text, int* unencodable)
{
    if (outputEncoding() == Encoding::Utf8) {
        if (unencodable) *unencodable = 0;
        return text.toUtf8();
    }
    return toGbk(text, unencodable);
}

int gbkLength(const QString& text) { return int(toGbk(text).size()); }

QByteArray gbkFixedWidth(const QString& text, int width)
{
    const QByteArray all = toGbk(text);
    // Walk the encoded bytes character by character: a GBK lead byte (0x81-0xFE)
    // starts a two-byte character, anything else is one byte.
    qsizetype cut = 0;
    while (cut < all.size()) {
        const auto lead = static_cast<unsigned char>(all.at(cut));
        const qsizetype len = (lead >= 0x81 && lead <= 0xFE && cut + 1 < all.size()) ? 2 : 1;
        if (cut + len > width)
            break;
        cut += len;
    }
    QByteArray out = all.left(cut);
    while (out.size() < width)
        out.append(' ');
    return out;
}

QString withCrLf(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            continue; // the LF that follows writes the pair
        if (c == QLatin1Char('\n'))
            out += QLatin1String("\r\n");
        else
            out += c;
    }
    return out;
}

AtomicFile::AtomicFile(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        // A device or pipe cannot be replaced by renaming: it is written directly, and
        // every failure is reported, including the one that only the final flush shows.
        m_device = std::make_unique<QFile>(path);
    } else {
        m_save = new QSaveFile(path);
        m_device.reset(m_save);
    }
    if (!m_device->open(QIODevice::WriteOnly))
        m_error = m_device->errorString();
}

AtomicFile::~AtomicFile()
{
    if (m_save && m_save->isOpen())
        m_save->cancelWriting();
}

bool AtomicFile::write(QByteArrayView bytes)
{
    if (!m_error.isEmpty())
        return false;
    if (m_device->write(bytes.data(), bytes.size()) != bytes.size()) {
        m_error = m_device->errorString();
        if (m_save)
            m_save->cancelWriting();
        return false;
    }
    return true;
}

QString AtomicFile::commit()
{
    if (!m_error.isEmpty())
        return m_error;
    if (m_save) {
        if (!m_save->commit())
            m_error = m_save->errorString();
        return m_error;
    }
    QFileDevice& f = static_cast<QFileDevice&>(*m_device);
    if (!f.flush()) {
        m_error = f.errorString();
        f.close();
        return m_error;
    }
    f.close();
    if (f.error() != QFileDevice::NoError)
        m_error = f.errorString();
    return m_error;
}

QString writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    AtomicFile f(path);
    f.write(bytes);
    return f.commit();
}

} // namespace kestrel
