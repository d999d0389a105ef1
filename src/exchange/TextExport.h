#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include "base/TextCodec.h"
#include "db/DataKind.h"

#include <functional>

namespace kestrel {

class ProjectDatabase;
class IMessageSink;

/// The separator list of the import and export dialogs: "(1) ','", "(2) '空格'", "(3) 'Tab'".
QStringList separatorLabels();
/// The text of a separator index: ",", one blank or a tab.
QString separatorText(int index);

/// One entry of the export layout table: its label and the list positions it writes.
struct ExportLayout {
    QString label;
    QList<int> positions; ///< empty: positions 2 to the last column
};
/// The layouts the general export offers for a data kind: the eight coordinate
/// layouts for the coordinate list, "(0) 当前列表数据" for every other list.
QList<ExportLayout> exportLayouts(int kind);
/// The eight coordinate layouts of the import dialog (same labels as the export).
QStringList coordinateLayoutLabels();

/// The text of one row of the list in an export, without its line end.
using ExportLineFn = std::function<QString(const QStringList& row)>;
/// The text of each row of `list` followed by "\n" (empty when `line` is empty).
QString exportText(const ListData& list, const ExportLineFn& line);

/// The kind whose rows the general export writes for `kind` (the Juniper coordinate
/// list exports the coordinate list).
int generalExportKind(int kind);
/// The list the general export writes for `kind` when `shown` is what the list shows:
/// the coordinate and Juniper coordinate lists export `CoorEdit`, the horizontal curve
/// list is refilled from its table, every other list is written as shown.
ListData generalExportList(ProjectDatabase& db, int kind, const ListData& shown);
/// The separator the general export uses: "," for a file whose extension is exactly
/// "csv", else the chosen one.
QString separatorForPath(const QString& path, int separator);
/// The line of a row in the general export of a list of `kind` with `columnCount` columns.
ExportLineFn generalExportLine(int kind, int columnCount, int layout, const QString& separator);
/// Text of the general export (lines end with "\n").
QString generalExportText(const ListData& list, int layout, const QString& separator);

/// Whether the fixed-layout export writes lines for the kind (others give an empty file).
bool fixedLayoutWrites(int kind);
/// The line of a row in the fixed-layout export; empty for a kind that writes none.
ExportLineFn fixedExportLine(int kind);
/// Text of the fixed-layout export (lines end with "\n").
QString fixedExportText(const ListData& list);

/// The six measurement exports, by command id.
struct MeasExport {
    int commandId;
    int kind;           ///< the list they read
    const char* what;   ///< "angle", "hd" or "sd" (kestrel-cli)
    const char* caption;
    QList<int> positions; ///< -1: the computed horizontal distance
};
const QList<MeasExport>& measExports();
const MeasExport* findMeasExport(int kind, const QString& what);
const MeasExport* findMeasExport(int commandId);
/// The line of a row in a measurement export.
ExportLineFn measExportLine(const MeasExport& e);
/// Text of a measurement export (lines end with "\n").
QString measExportText(const ListData& list, const MeasExport& e);

/// Writes a text file: line ends as CR LF, in the output encoding (a character the
/// encoding cannot hold becomes "?" with a note), atomically, through an ExportFile. On
/// failure shows "Open file failed!" and returns false; nothing is left at the path then.
bool writeTextFile(const QString& path, const QString& text, IMessageSink& sink);
/// The same for bytes that already hold CR LF line ends and their encoding.
bool writeBytesFile(const QString& path, const QByteArray& bytes, IMessageSink& sink);
/// A text file written in pieces and never held whole (an export of 100 000 rows takes
/// a few 32 K-character pieces): every LF becomes CR LF, in the output encoding (a
/// character the encoding cannot hold becomes "?" with a note), through an atomic file.
class ExportFile {
public:
    explicit ExportFile(const QString& path);
    ~ExportFile();
    ExportFile(const ExportFile&) = delete;
    ExportFile& operator=(const ExportFile&) = delete;
    /// Text as it is, its LFs written as CR LF.
    void addText(QStringView text);
    /// A line: its text, then CR LF.
    void addLine(QStringView line);
    /// Puts the file in place: the note of characters written as "?", then on failure
    /// "Open file failed!" (false; the old file stays).
    bool finish(IMessageSink& sink);

private:
    static constexpr qsizetype kPiece = 32 * 1024; // characters encoded and written at once
    void flush();
    AtomicFile m_file;
    bool m_pathGiven;
    QString m_text;
    int m_lost = 0;
};

/// Writes the export of `kind`'s list read from the database one row at a time (what
/// loadList() would hold, never gathered) through an ExportFile. An empty `line`
/// writes an empty file.
bool writeListExport(ProjectDatabase& db, int kind, const QString& path, const ExportLineFn& line, IMessageSink& sink);

/// The note shown when characters were written as "?".
QString unencodableNote(int count);

} // namespace kestrel
