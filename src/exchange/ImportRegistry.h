#pragma once
#include <QByteArray>
#include <QMap>
#include <QPair>
#include <QString>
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

/// One importer: reads the file's bytes, writes its tables, returns the list.
using ImportFn = std::function<ImportOutcome(ProjectDatabase& db, const ImportOptions& options,
                                             const QByteArray& bytes, IMessageSink& sink)>;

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

/// A file's bytes as one text with every line end restored as "\r\n" (how the
/// instrument-format importers hand a file to the download parsers).
QString wholeTextWithCrLf(const QByteArray& bytes);
/// A file's bytes as an instrument would have sent them: GBK, every line ended by CR LF
/// (how the importers hand a file to the GTS parsers, whose widths count bytes).
QByteArray gbkBytesWithCrLf(const QByteArray& bytes);

// Each group of importers adds its rows to the table here.
void registerInstrumentFileImporters(ImportRegistry& registry); // instrument record files
void registerTextFileImporters(ImportRegistry& registry);       // coordinate, code, SD-card, traverse files

} // namespace kestrel
