// The list view's field-book command (248): asks for the workbook's name and writes the
// field book of the Wren/Sparrow list, with the progress in the status bar.
#include <QStatusBar>

#include "app/KestrelApp.h"
#include "app/MainFrame.h"
#include "level/FieldBook.h"
#include "uikit/FileChooser.h"
#include "views/KestrelView.h"

namespace kestrel {

void OnExportFieldBook(CMainFrame& frame)
{
    IMessageSink& sink = frame.app().sink();
    const ListData& list = frame.listView()->listData();
    if (list.kind != KIND_WREN_MEAS) {
        sink.message(QStringLiteral("手簿格式数据仅能导出Wren/Sparrow数据，请确认列表！"), IMessageSink::Icon::Warning);
        return;
    }
    const QString path = fileChooser().saveFileName(&frame, QStringLiteral("另存为"), QStringLiteral("*.xlsx (*.xlsx)"),
                                                    QStringLiteral("xlsx"), true);
    if (path.isEmpty()) {
        sink.message(QStringLiteral("Can not Create a file dialog!"), IMessageSink::Icon::Warning);
        return;
    }
    QStatusBar* status = frame.statusBar();
    ExportFieldBook(list, path, sink, [status](const QString& text) { status->showMessage(text); });
}

static CommandInstaller install([](CMainFrame& frame) {
    frame.commands().setHandler(cmd::FieldBook, [&frame] { OnExportFieldBook(frame); });
});

} // namespace kestrel
