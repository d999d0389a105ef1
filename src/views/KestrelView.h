#pragma once
#include <QTableView>

#include "views/ListModel.h"

namespace kestrel {

class CKestrelApp;
class CKestrelDoc;
class CommandRegistry;

/// The main list: one data kind at a time, the rows of its table or rows that an
/// import put straight into the list. Exports and editors read what it shows.
class CKestrelView : public QTableView {
    Q_OBJECT
public:
    CKestrelView(CKestrelApp& app, CKestrelDoc& doc, CommandRegistry& commands, QWidget* parent = nullptr);

    /// Sets the data kind, rebuilds the columns through the document and fills the
    /// rows from the kind's table (the usual way to change what the list shows).
    void ShowKind(int kind);
    /// Appends the rows of the kind's table (the list's fill operation; no clearing).
    void FillFromTable(int kind);
    /// Shows rows that did not come from a table (an import's list).
    void SetList(const ListData& list);
    /// The view's update: rebuilds the columns of the current kind (no rows) when it
    /// has a column set; other kinds leave the list as it is.
    void OnUpdate();
    void DeleteAllItems();

    const ListData& listData() const { return m_model.list(); }
    /// The current data kind: what the list shows and what its commands act on.
    int kind() const { return m_model.kind(); }
    /// Chooses the current kind without touching the rows; the columns follow at the
    /// next update of the views.
    void setKind(int kind) { m_model.setKind(kind); }
    ListModel& model() { return m_model; }
    /// Row under the mouse at the last double or right click; -1 when none was hit.
    int selectedRow() const { return m_selectedRow; }
    void setSelectedRow(int row) { m_selectedRow = row; }

    /// The right-click menu of the current kind for a click on `row` (-1: no row);
    /// nullptr for kinds without a menu. The caller owns it.
    QMenu* createContextMenu(int row);

    /// Writes the list as CSV (command 171).
    void ExportCsv();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    /// The database wrote tables: rows read from one of them are read again.
    void onTablesChanged(const QStringList& tables);
    void applyColumnWidths();
    CKestrelApp& m_app;
    CKestrelDoc& m_doc;
    CommandRegistry& m_commands;
    ListModel m_model;
    int m_selectedRow = -1;
    int m_tableKind = -1; ///< the kind whose table the rows were read from; -1: not from a table
    bool m_listed = false; ///< the rows were put in by SetList (an import's list)
};

} // namespace kestrel
