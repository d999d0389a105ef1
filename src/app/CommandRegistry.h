#pragma once
#include <QHash>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QAction;

namespace kestrel {

class CMainFrame;

/// Command ids of the program. Menu entries, tool-bar buttons, navigation buttons and
/// right-click menus all send these ids; one handler serves each.
namespace cmd {
enum : int {
    Open = 57645, ExitApp = 57665,
    ToggleToolBar = 32773, ToggleLeftBar = 32771, ToggleRightBar = 32772, ToggleStatusBar = 32774,
    Pan = 194, ZoomIn = 152, ZoomOut = 153, Restore = 169, ListExport = 171, ExitWindow = 172,
    ExportText = 57610, ExportCorvid = 57612, ExportCass = 57613, ExportDxf = 57648, ExportSdCard = 57647,
    CoordEdit = 57638, CodeEdit = 57639, AlderAlignment = 57650,
    JuniperCoord = 57651, JuniperXsect = 57652, JuniperHCurve = 57654, JuniperVCurve = 57655,
    ComConfig = 57614, Upload = 57676, Download = 57675,
    QuillLevel = 57615, WrenLevel = 57646, FieldBook = 248,
    UsbDownload = 57678, UsbUploadCoord = 57682, UsbUploadCode = 57679,
    Transit = 57671, Calcpad = 61446, Postproc = 61449, Help = 57670, About = 57664,
    AddRecord = 32780, EditRecord = 32781, DeleteRecord = 32782, DeleteAll = 32783, ExportFixed = 32790,
    VegaAngleExport = 32784, VegaHdExport = 32787, VegaSdExport = 32786,
    BirchAngleExport = 32789, BirchHdExport = 32785, BirchSdExport = 32788,
    AdjustForm = 40001, AdjustReport = 40002,
    RestoreLast = 40020,
};
}

/// One QAction per command id. An action without a handler is shown disabled: a
/// command whose work is not built is present but never pretends to work.
class CommandRegistry : public QObject {
    Q_OBJECT
public:
    explicit CommandRegistry(QObject* parent = nullptr);
    /// The action of the id (created on first use, disabled until it has a handler).
    QAction* action(int id);
    /// Installs the handler and enables the action.
    void setHandler(int id, std::function<void()> handler);
    bool hasHandler(int id) const { return m_handlers.contains(id); }
    /// Runs the handler of the id; false when the id has none.
    bool trigger(int id);
    /// Text of the id (the entry text of menus and buttons).
    static QString defaultText(int id);

private:
    QHash<int, QAction*> m_actions;
    QHash<int, std::function<void()>> m_handlers;
};

/// Lets each area install its commands when the main frame is built:
/// `static CommandInstaller install([](CMainFrame& frame) { ... });` in any widget source.
struct CommandInstaller {
    using Fn = std::function<void(CMainFrame&)>;
    explicit CommandInstaller(Fn fn);
    static const QList<Fn>& all();
};

} // namespace kestrel
