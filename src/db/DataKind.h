#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <Qt>
#include <functional>

#include "base/RowTexts.h"

namespace kestrel {

class ProjectDatabase;
class IMessageSink;

/// What the main list shows (the current kind, owned by the list's model). The download and
/// upload dialogs also use it to tell their workers which conversation to run.
enum DataKind : int {
    KIND_COORD = 0,
    KIND_CODE,
    KIND_VEGA_COORD,
    KIND_VEGA_CODE,
    KIND_VEGA_MEAS,
    KIND_CARD_MEAS,
    KIND_CARD_COORD,
    KIND_QUILL,
    KIND_WREN_MEAS,
    KIND_WREN_DATA,
    KIND_ALDER_MEAS,
    KIND_ALDER_ROADSTAKE,
    KIND_ALDER_BREAKER,
    KIND_ALDER_ALIGNMENT,
    KIND_TRAVERSE_IMPORT,
    KIND_JUNIPER_COORD,
    KIND_JUNIPER_XSECT,
    KIND_JUNIPER_HCURVE,
    KIND_JUNIPER_VCURVE,
    KIND_USB,
    KIND_BIRCH_MEAS,
    KIND_LIST_COUNT, ///< number of kinds that have a column set
    // Selectors of the upload dialog; the list keeps its columns for them.
    KIND_UPLOAD_ALDER = 100,
    KIND_UPLOAD_BIRCH,
    KIND_UPLOAD_ELM,
};

/// One column of the main list.
struct ListColumn {
    QString header;
    int width = 80;
    Qt::Alignment align = Qt::AlignHCenter;
    /// The table column shown here; empty for kinds whose rows an import puts into the list.
    QString field;
};

/// The list of one kind: its columns and rows of texts (what the list shows, and
/// what the exports read).
struct ListData {
    int kind = KIND_COORD;
    QList<ListColumn> columns;
    RowTexts rows;
    QStringList headers() const;
};

/// Whether the kind has a column set of its own.
bool isListKind(int kind);
/// Columns of the kind: "序号", "列表属性", then the kind's columns.
QList<ListColumn> listColumns(int kind);
/// The table the kind shows ("" for kinds filled by an import alone).
QString listTable(int kind);
/// The query that fills the kind.
QString listQuery(int kind);
/// The command-line name of a kind ("coord", "vega-meas" ...), and back (-1 when unknown).
QString kindName(int kind);
int kindFromName(const QString& name);

/// Reads the rows of the kind's table: texts trimmed, in table order (the texts
/// ProjectDatabase::SelectTexts gives, kept as they come from the statement).
RowTexts fillRows(ProjectDatabase& db, int kind);
/// Columns and rows of the kind.
ListData loadList(ProjectDatabase& db, int kind);
/// The rows loadList() reads, one at a time and never gathered: `onRow` sees each row
/// as loadList() would hold it. False when the database reported an error.
bool forEachListRow(ProjectDatabase& db, int kind, const std::function<void(const QStringList& row)>& onRow);

/// The list as the list export writes it: trimmed headers, then one line per row,
/// cells quoted only where they hold a comma, quote or line break; CR LF line ends.
QString listToCsv(const ListData& list);
/// listToCsv(loadList(db, kind)) in UTF-8, without gathering the list: each row goes
/// from the database statement to the text, which is handed to `write` in pieces of
/// some tens of kilobytes. False when the database reported an error.
bool writeListCsv(ProjectDatabase& db, int kind, const std::function<void(QByteArrayView)>& write);

} // namespace kestrel
