/*
 * Shows the main list as a table over a ListModel, one data kind at a time. Rows come either from
 * the kind's database table (FillFromTable records m_tableKind) or from an import's list (SetList
 * sets m_listed). OnUpdate runs on the document's viewsUpdated: it rebuilds the columns and
 * forgets where the rows came from. onTablesChanged reloads only when the database reports a write
 * to that source table. Double click, right click and Enter or Delete first record m_selectedRow
 * and then go through the CommandRegistry, so commands can read selectedRow().
 */
#include "views/KestrelView.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>

#include "app/CommandRegistry.h"
#include "app/KestrelApp.h"
#include "app/KestrelDoc.h"
#include "base/TextCodec.h"
#include "uikit/FileChooser.h"

namespace kestrel {

CKestrelView::CKestrelView(CKestrelApp& app, CKestrelDoc& doc, CommandRegistry& commands, QWidget* parent)
    : QTableView(parent), m_app(app), m_doc(doc), m_commands(commands), m_model(this)
{
    setObjectName(QStringLiteral("listView"));
    setModel(&m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(15);
    // Rows are at least 15 px high, otherwise the font height plus 4; a 13 px font gives 17.
    verticalHeader()->setDefaultSectionSize(std::max(15, fontMetrics().height() + 4));
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    connect(&doc, &CKestrelDoc::viewsUpdated, this, &CKestrelView::OnUpdate);
    connect(&app.db(), &ProjectDatabase::tablesChanged, this, &CKestrelView::onTablesChanged);
    OnUpdate();
}

void CKestrelView::OnUpdate()
{
    // Kinds without a column set keep their rows and both source flags untouched.
    if (!isListKind(kind()))
        return;
    // setColumns below empties the rows, so the record of their source is cleared with them.
    m_selectedRow = -1;
    m_tableKind = -1;
    m_listed = false;
    m_model.setColumns(kind());
    applyColumnWidths();
}

void CKestrelView::onTablesChanged(const QStringList& tables)
{
    // Rows read from a table are read again. Rows an import listed give way to the
    // table of their kind once that is written (an edit of one of them). An emptied
    // list stays empty: whoever emptied it fills it when its work is done.
    const bool listed = m_tableKind < 0 && m_listed && isListKind(kind());
    // An import list of kind K that is written to K's table goes through OnUpdate, which empties
    // it, and is then refilled from K. Table rows are cleared first, because FillFromTable only
    // appends and would otherwise duplicate them. After DeleteAllItems both flags are cleared, so
    // source is -1 and nothing refills.
    const int source = listed ? kind() : m_tableKind;
    if (source < 0 || !tables.contains(listTable(source), Qt::CaseInsensitive))
        return;
    if (listed) {
        OnUpdate();
    } else {
        m_selectedRow = -1;
        m_model.clearRows();
    }
    // FillFromTable makes source the recorded table again, so later writes keep reloading it.
    FillFromTable(source);
}

void CKestrelView::DeleteAllItems()
{
    // Forgetting the source here keeps a later write to the old table from refilling the emptied
    // list.
    m_tableKind = -1;
    m_listed = false;
    m_model.clearRows();
}

void CKestrelView::applyColumnWidths()
{
    const auto& cols = m_model.list().columns;
    for (int i = 0; i < cols.size(); ++i)
        setColumnWidth(i, cols.at(i).width);
}

void CKestrelView::ShowKind(int kind)
{
    // The kind is set before the views update so OnUpdate builds its columns. The fill comes last
    // because OnUpdate, if the update reaches it, empties the rows.
    setKind(kind);
    m_doc.UpdateAllViews();
    FillFromTable(kind);
}

void CKestrelView::FillFromTable(int kind)
{
    m_tableKind = kind;
    m_listed = false;
    // Rows are appended to what is there; callers clear first when they need a fresh list.
    m_model.appendRows(fillRows(m_app.db(), kind));
}

void CKestrelView::SetList(const ListData& list)
{
    m_selectedRow = -1;
    m_tableKind = -1;
    m_listed = true;
    // The list brings its own columns, so the widths are applied again after it.
    m_model.setList(list);
    applyColumnWidths();
}

QMenu* CKestrelView::createContextMenu(int row)
{
    QList<int> ids;
    QList<int> needRow;
    QString title;
    switch (kind()) {
    case KIND_COORD: case KIND_CODE: case KIND_QUILL: case KIND_WREN_DATA: case KIND_ALDER_ALIGNMENT:
    case KIND_JUNIPER_COORD: case KIND_JUNIPER_XSECT: case KIND_JUNIPER_HCURVE: case KIND_JUNIPER_VCURVE:
        title = QStringLiteral("列表编辑");
        ids = {cmd::AddRecord, cmd::EditRecord, cmd::DeleteRecord, cmd::DeleteAll, cmd::ExportFixed};
        // Add, delete all and export work without a row; only edit and delete need one.
        needRow = {cmd::EditRecord, cmd::DeleteRecord};
        break;
    case KIND_VEGA_MEAS:
        title = QStringLiteral("Vega测量数据导出");
        // Every export acts on a measurement row, so each one is disabled when no row was hit.
        ids = needRow = {cmd::VegaAngleExport, cmd::VegaHdExport, cmd::VegaSdExport};
        break;
    case KIND_BIRCH_MEAS:
        title = QStringLiteral("Vega+/Lyra测量数据导出");
        ids = needRow = {cmd::BirchAngleExport, cmd::BirchHdExport, cmd::BirchSdExport};
        break;
    default:
        return nullptr;
    }
    auto* menu = new QMenu(title, this);
    for (int id : ids) {
        QAction* source = m_commands.action(id);
        QAction* a = menu->addAction(source->text());
        a->setData(id);
        // Text and enabled state are copied from the registry's action when the menu is built. For
        // example, a right click below the last row gives row -1: Edit and Delete are disabled and
        // Add follows its source action.
        a->setEnabled(source->isEnabled() && !(row < 0 && needRow.contains(id)));
        // Items trigger the registry rather than the copied action, so they behave exactly like
        // the main command.
        connect(a, &QAction::triggered, this, [this, id] { m_commands.trigger(id); });
    }
    return menu;
}

void CKestrelView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex idx = indexAt(event->position().toPoint());
    // A double click on empty space still triggers EditRecord, with selectedRow -1 left for the
    // command to handle.
    m_selectedRow = idx.isValid() ? idx.row() : -1;
    m_commands.trigger(cmd::EditRecord);
}

void CKestrelView::contextMenuEvent(QContextMenuEvent* event)
{
    // indexAt works in viewport coordinates, so the global position is mapped to the viewport
    // rather than to the widget.
    const QModelIndex idx = indexAt(viewport()->mapFromGlobal(event->globalPos()));
    m_selectedRow = idx.isValid() ? idx.row() : -1;
    if (idx.isValid())
        selectRow(idx.row());
    QMenu* menu = createContextMenu(m_selectedRow);
    if (!menu)
        return;
    // The menu is shown without waiting and frees itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void CKestrelView::keyPressEvent(QKeyEvent* event)
{
    // Enter edits and Delete deletes the current row, with the same questions as the menu.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Delete) {
        const QModelIndex idx = currentIndex();
        if (idx.isValid()) {
            m_selectedRow = idx.row();
            m_commands.trigger(event->key() == Qt::Key_Delete ? cmd::DeleteRecord : cmd::EditRecord);
            return;
        }
    }
    // Other keys, and Enter or Delete with no current row, keep the table's default handling.
    QTableView::keyPressEvent(event);
}

void CKestrelView::ExportCsv()
{
    const QString path = fileChooser().saveFileName(window(), QStringLiteral("列表导出"),
                                                    QStringLiteral("Excel File(*.csv) (*.csv)"), QStringLiteral("csv"), false);
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    // Exports the list as shown in the model; a non-empty error text means the write failed.
    const QString error = writeFileAtomically(path, encodeOutput(listToCsv(m_model.list())));
    if (!error.isEmpty()) {
        m_app.sink().message(QStringLiteral("Open file failed!"), IMessageSink::Icon::Warning);
        return;
    }
    m_app.sink().message(QStringLiteral("数据导出成功！"));
}

} // namespace kestrel
