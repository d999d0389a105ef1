#pragma once
#include <QByteArray>
#include <QMap>
#include <QPair>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <functional>

#include "db/DataKind.h"

namespace kestrel {

class ProjectDatabase;
class IMessageSink;

/// The choices of the import dialog (indexes from 0, as in its lists).
struct ImportOptions {
    int type = 0;      ///< data type list
    int format = 0;    ///< data format list
    int separator = 0; ///< 0 ",", 1 blank, 2 tab
    QString path;
};

/// What an import leaves: the kind the list shows and its rows, and a text for the
/// remark pane (traverse files). `ok` is false when a failure message was shown.
struct ImportOutcome {
    bool ok = false;
    ListData list;
    QString remark;
    /// The list is every row of its kind's table (most importers end so): an importer
    /// leaves list.rows empty then, and runImport reads them when asked to.
    bool listInTable = false;
};

/// Whether runImport reads back the rows of a list that is its kind's table.
enum class ListRows { Read, LeaveInTable };

/// One importer: reads the file's bytes, writes its tables, returns the list. The bytes
/// are the importer's own: one that converts them first can let them go.
using ImportFn = std::function<ImportOutcome(ProjectDatabase& db, const ImportOptions& options,
                                             QByteArray bytes, IMessageSink& sink)>;

/// The one table of importers, keyed by data type and format (format -1: any format
/// of that type). Used by the import dialog and by kestrel-cli alike.
class ImportRegistry {
public:
    static ImportRegistry& instance();
    void add(int type, int format, ImportFn fn);
    const ImportFn* find(int type, int format) const;

private:
    ImportRegistry();
    QMap<QPair<int, int>, ImportFn> m_table;
};

/// Runs the import: opens the file for reading only ("Open file failed!" when it
/// cannot), hands its bytes to the importer of (type, format). With
/// ListRows::LeaveInTable a list that is its kind's table comes back without rows
/// (listInTable set), for a caller that streams it (kestrel-cli prints 100 000 rows
/// without holding them).
ImportOutcome runImport(ProjectDatabase& db, const ImportOptions& options, IMessageSink& sink,
                        ListRows rows = ListRows::Read);

/// The successful end of an importer whose list is every row of the kind's table.
ImportOutcome listInTable(int kind);

/// Whether every LF of a text (QStringView or QByteArrayView) has a CR before it and the
/// text ends with one, or is empty: restoring its line ends as CR LF leaves it as it is.
template <typename View>
bool endsEveryLineWithCrLf(View text)
{
    using Char = typename View::value_type;
    const Char lf(u'\n'), cr(u'\r');
    if (text.isEmpty())
        return true;
    if (text.back() != lf)
        return false;
    for (qsizetype at = text.indexOf(lf); at >= 0; at = text.indexOf(lf, at + 1))
        if (at == 0 || text.at(at - 1) != cr)
            return false;
    return true;
}

/// A file's bytes as one text with every line end restored as "\r\n" (how the
/// instrument-format importers hand a file to the download parsers). A text whose
/// lines all end with "\r\n" already is returned as decoded, not copied.
QString wholeTextWithCrLf(const QByteArray& bytes);
/// A file's bytes as an instrument would have sent them: GBK, every line ended by CR LF
/// (how the importers hand a file to the GTS parsers, whose widths count bytes). GBK
/// bytes whose lines all end with "\r\n" already are returned as they are (shared).
QByteArray gbkBytesWithCrLf(const QByteArray& bytes);

// Each group of importers adds its rows to the table here.
void registerInstrumentFileImporters(ImportRegistry& registry); // instrument record files
void registerTextFileImporters(ImportRegistry& registry);       // coordinate, code, SD-card, traverse files

} // namespace kestrel
