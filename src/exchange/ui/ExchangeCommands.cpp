// The file-exchange commands of the main window: import, the text exports, DXF,
// CASS and Corvid, and the SD-card job. The dialogs gather the choices; the work is
// done by the core functions that kestrel-cli runs as well.
#include <QFileInfo>
#include <QPlainTextEdit>

#include "app/CommandRegistry.h"
#include "app/KestrelApp.h"
#include "app/MainFrame.h"
#include "exchange/ImportRegistry.h"
#include "exchange/PointExport.h"
#include "exchange/TextExport.h"
#include "exchange/ui/CFileDialogEx.h"
#include "exchange/ui/CFileDialogEx2.h"
#include "exchange/ui/CSdCardDialog.h"
#include "exchange/ui/DialogRunner.h"
#include "uikit/FileChooser.h"
#include "views/KestrelScrollView.h"
#include "views/KestrelView.h"

namespace kestrel {

namespace {

// Two name filters joined by ";;", shared by the fixed and measurement exports.
const QString kPlainFilter = QStringLiteral("文本文件(*.txt) (*.txt);;DAT文件(*.dat) (*.dat)");

void importFile(CMainFrame& frame)
{
    CKestrelApp& app = frame.app();
    CKestrelView* view = frame.listView();
    CFileDialogEx dlg(&frame);
    if (runExchangeDialog(dlg) != QDialog::Accepted)
        return;
    ImportOptions o;
    o.type = dlg.dataType();
    o.format = dlg.dataFormat();
    o.separator = dlg.separator();
    o.path = dlg.path();
    // The list is cleared and the path stored before the import runs, so the list stays empty if
    // the import fails; types 2 and 4 leave the view's kind as it was.
    view->DeleteAllItems();
    app.m_strFilePath = o.path;
    switch (o.type) {
    case 0: view->setKind(KIND_COORD); break;
    case 1: view->setKind(KIND_CODE); break;
    case 3: view->setKind(KIND_BIRCH_MEAS); break;
    default: break;
    }
    frame.doc().UpdateAllViews();
    // Type 4 with format 5 and no file stops here after clearing; every other case runs the
    // import, even with an empty path.
    if (o.type == 4 && o.format == 5 && o.path.isEmpty())
        return;
    // The file name is set only for an existing file; otherwise m_strFileName keeps its earlier
    // value.
    if (QFileInfo(o.path).isFile())
        app.m_strFileName = QFileInfo(o.path).fileName();
    const ImportOutcome r = runImport(app.db(), o, app.sink());
    if (!r.ok)
        return;
    // The kind comes from the import result, not the dialog, and is set and the views refreshed
    // before SetList fills the rows.
    view->setKind(r.list.kind);
    frame.doc().UpdateAllViews();
    view->SetList(r.list);
    if (r.list.kind == KIND_TRAVERSE_IMPORT)
        frame.remarkView()->setPlainText(r.remark);
}

void exportText(CMainFrame& frame)
{
    CKestrelApp& app = frame.app();
    CKestrelView* view = frame.listView();
    int kind = view->kind();
    // Both coordinate kinds are exported as KIND_COORD, and the dialog's layout list is filled for
    // that kind.
    if (kind == KIND_COORD || kind == KIND_JUNIPER_COORD) {
        kind = KIND_COORD;
        view->ShowKind(KIND_COORD);
    }
    CFileDialogEx2 dlg(kind, &frame);
    if (runExchangeDialog(dlg) != QDialog::Accepted)
        return;
    const QString path = dlg.path();
    if (kind == KIND_JUNIPER_HCURVE)
        view->ShowKind(KIND_JUNIPER_HCURVE);
    ListData list = view->listData();
    // The rows go out under the mapped kind, so a KIND_JUNIPER_COORD list is written with the
    // KIND_COORD layouts.
    list.kind = kind;
    writeTextFile(path, generalExportText(list, dlg.layoutIndex(), separatorForPath(path, dlg.separator())), app.sink());
}

void exportFixed(CMainFrame& frame)
{
    CKestrelApp& app = frame.app();
    const QString path = fileChooser().saveFileName(&frame, QStringLiteral("导出数据"), kPlainFilter, QStringLiteral("txt"), true);
    if (path.isEmpty())
        return;
    ListData list = frame.listView()->listData();
    // The success message appears only when the write succeeds and fixedLayoutWrites accepts the
    // list's kind.
    if (writeTextFile(path, fixedExportText(list), app.sink()) && fixedLayoutWrites(list.kind))
        app.sink().message(QStringLiteral("数据导出成功!"));
}

void exportMeasurements(CMainFrame& frame, int id)
{
    CKestrelApp& app = frame.app();
    const MeasExport* e = findMeasExport(id);
    // An unknown id, or a view showing another kind, returns without any message.
    if (!e || frame.listView()->kind() != e->kind)
        return;
    const QString path = fileChooser().saveFileName(&frame, QString::fromUtf8(e->caption), kPlainFilter,
                                                    QStringLiteral("txt"), true);
    if (path.isEmpty())
        return;
    if (writeTextFile(path, measExportText(frame.listView()->listData(), *e), app.sink()))
        app.sink().message(QStringLiteral("数据导出成功!"));
}

void exportPointFile(CMainFrame& frame, PointFormat format)
{
    CKestrelApp& app = frame.app();
    const int kind = frame.listView()->kind();
    // A kind without coordinates is rejected with a warning before any file is chosen.
    if (!pointExportAccepts(kind)) {
        app.sink().message(QStringLiteral("列表数据不含坐标信息,未能输出!"), IMessageSink::Icon::Warning);
        return;
    }
    if (kind == KIND_COORD)
        frame.listView()->ShowKind(KIND_COORD);
    const QString path = fileChooser().saveFileName(&frame, pointFormatCaption(format), pointFormatFilter(format),
                                                    pointFormatSuffix(format), true);
    if (path.isEmpty())
        return;
    // The segments drawn on the plot go into the DXF as lines.
    QList<PlotSegment> lines;
    // Without a plot tab of this view type, lines stays empty and only the points are exported.
    if (auto* plot = qobject_cast<CKestrelScrollView*>(frame.clientWidget(CMainFrame::PlotTab)))
        lines = plot->model().segments();
    exportPoints(app.db(), kind, format, path, app.sink(), lines);
}

void openSdCardDialog(CMainFrame& frame)
{
    frame.listView()->ShowKind(KIND_COORD);
    // An existing dialog is reused, so the frame has at most one SD-card dialog at a time; once it
    // is closed and deleted, the next call creates a new one.
    auto* dlg = frame.findChild<CSdCardDialog*>();
    if (!dlg) {
        dlg = new CSdCardDialog(frame.app(), frame.listView(), &frame);
        dlg->setAttribute(Qt::WA_DeleteOnClose);
    }
    frame.showModeless(dlg);
}

CommandInstaller install([](CMainFrame& f) {
    CommandRegistry& c = f.commands();
    c.setHandler(cmd::Open, [&f] { importFile(f); });
    c.setHandler(cmd::ExportText, [&f] { exportText(f); });
    c.setHandler(cmd::ExportFixed, [&f] { exportFixed(f); });
    for (const MeasExport& e : measExports()) {
        // The id is copied into each capture so every measurement handler keeps its own command
        // id.
        const int id = e.commandId;
        c.setHandler(id, [&f, id] { exportMeasurements(f, id); });
    }
    c.setHandler(cmd::ExportDxf, [&f] { exportPointFile(f, PointFormat::Dxf); });
    c.setHandler(cmd::ExportCass, [&f] { exportPointFile(f, PointFormat::Cass); });
    c.setHandler(cmd::ExportCorvid, [&f] { exportPointFile(f, PointFormat::Corvid); });
    c.setHandler(cmd::ExportSdCard, [&f] { openSdCardDialog(f); });
});

} // namespace

} // namespace kestrel
