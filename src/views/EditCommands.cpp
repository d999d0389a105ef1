// The list-editing commands: add, edit, delete record, delete all.
#include <QStatusBar>

#include "app/KestrelApp.h"
#include "app/MainFrame.h"
#include "db/RecordEdits.h"
#include "views/KestrelView.h"
#include "views/RecordEditDlg.h"

namespace kestrel {

namespace {

/// The list row chosen for edit and delete; empty (with a hint in the status bar) when
/// no row is chosen.
bool chosenRow(CMainFrame& frame, QStringList* row)
{
    // Reads the row from the list view's own copy of the rows, not from the database, so it
    // matches what the list shows. An index outside that copy counts as no selection.
    CKestrelView* list = frame.listView();
    const int index = list->selectedRow();
    const auto& rows = list->listData().rows;
    if (index < 0 || index >= rows.size()) {
        // The hint disappears after 5000 ms.
        frame.statusBar()->showMessage(QStringLiteral("请先选择一条记录"), 5000);
        return false;
    }
    *row = rows.row(index);
    return true;
}

void onAdd(CMainFrame& frame)
{
    CKestrelApp& app = frame.app();
    const int kind = frame.listView()->kind();
    // For a kind without an editor table, the command does nothing and shows no message.
    if (!editorTable(kind))
        return;
    // Horizontal-curve records get their own editor; every other editable kind opens the generic
    // record editor. Both start as new records with no values.
    QDialog* dlg = kind == KIND_JUNIPER_HCURVE ? static_cast<QDialog*>(new CHCurveEditDlg(app, false, QString(), {}, &frame))
                                               : new CRecordEditDlg(app, kind, false, {}, &frame);
    // Qt::Window gives the modeless editor its own top-level frame while the main frame stays its
    // parent.
    dlg->setWindowFlag(Qt::Window);
    frame.showModeless(dlg);
}

void onEdit(CMainFrame& frame)
{
    CKestrelApp& app = frame.app();
    const int kind = frame.listView()->kind();
    const EditorTable* table = editorTable(kind);
    QStringList row;
    if (!table || !chosenRow(frame, &row))
        return;
    QDialog* dlg = nullptr;
    if (kind == KIND_JUNIPER_HCURVE) {
        // The element kind comes from the row's second column and is stored on the app. It decides
        // which fields the curve editor shows.
        app.m_strCurveKind = curveElementOfAttr(row.value(1));
        // The table's first field is always kept, and the element's own fields follow it.
        QList<EditorField> fields{table->fields.at(0)};
        fields += curveElementFields(app.m_strCurveKind);
        if (fields.size() == 1) // an element kind the editor does not know: every column
            for (const char* c : {"STUNNO", "ECOOR", "NCOOR", "LENGTH2", "A1", "A2", "PA", "DIST2", "RA", "ARCLENGTH"})
                fields << EditorField{QString::fromLatin1(c), QString(), false};
        dlg = new CHCurveEditDlg(app, true, app.m_strCurveKind, editorValuesFromListRow(kind, row, fields), &frame);
    } else {
        dlg = new CRecordEditDlg(app, kind, true, editorValuesFromListRow(kind, row, table->fields), &frame);
    }
    dlg->setWindowFlag(Qt::Window);
    frame.showModeless(dlg);
}

void onDelete(CMainFrame& frame)
{
    CKestrelApp& app = frame.app();
    const int kind = frame.listView()->kind();
    QStringList row;
    if (!editorTable(kind) || !chosenRow(frame, &row))
        return;
    const QString key = deleteKeyOfListRow(kind, row);
    // Nothing is deleted unless the user answers yes.
    if (!app.sink().question(deleteQuestion(key)))
        return;
    deleteRecord(app.db(), kind, key); // the list refreshes on the database's announcement
}

void onDeleteAll(CMainFrame& frame)
{
    CKestrelApp& app = frame.app();
    const int kind = frame.listView()->kind();
    if (!editorTable(kind))
        return;
    if (!app.sink().question(deleteAllQuestion()))
        return;
    // All records of the list's current kind are removed.
    deleteAllRecords(app.db(), kind);
}

// Each handler keeps a pointer to the frame and acts on whatever kind the list shows at the moment
// the command runs.
CommandInstaller install([](CMainFrame& frame) {
    CMainFrame* f = &frame;
    frame.commands().setHandler(cmd::AddRecord, [f] { onAdd(*f); });
    frame.commands().setHandler(cmd::EditRecord, [f] { onEdit(*f); });
    frame.commands().setHandler(cmd::DeleteRecord, [f] { onDelete(*f); });
    frame.commands().setHandler(cmd::DeleteAll, [f] { onDeleteAll(*f); });
});

} // namespace

} // namespace kestrel
