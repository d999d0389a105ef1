/*
 * Maps integer command ids to QActions that are created on demand and to handler functions, and
 * keeps a process-wide list of installer functions. action creates the QAction on first request
 * with the id's default text, stores the id as its data, and routes its triggered signal to
 * trigger. setHandler stores the function and enables the action, so an id that never gets a
 * handler stays disabled. Each CommandInstaller appends its function to the static list when it is
 * constructed, and all hands that list to the main frame, which runs every entry once it is built.
 */
#include "app/CommandRegistry.h"
#include <QAction>

namespace kestrel {

namespace {
QList<CommandInstaller::Fn>& installers()
{
    // This function-local static is built on its first call. Installers registered by static
    // objects in other sources therefore find it ready, whatever order those sources are
    // initialised in.
    static QList<CommandInstaller::Fn> list;
    return list;
}
}

CommandInstaller::CommandInstaller(Fn fn) { installers().append(std::move(fn)); }
const QList<CommandInstaller::Fn>& CommandInstaller::all() { return installers(); }

CommandRegistry::CommandRegistry(QObject* parent) : QObject(parent) {}

// Ids not listed here fall back to their number as text, so an unknown id still gets a visible
// entry. A few cases share one text between two ids.
QString CommandRegistry::defaultText(int id)
{
    switch (id) {
    case cmd::Open: return QStringLiteral("打开(&O)...");
    case cmd::ExitApp: return QStringLiteral("退出(&X)");
    case cmd::ToggleToolBar: return QStringLiteral("主工具栏(&T)");
    case cmd::ToggleLeftBar: return QStringLiteral("左侧工具栏(&L)");
    case cmd::ToggleRightBar: return QStringLiteral("右侧工具栏(&R)");
    case cmd::ToggleStatusBar: return QStringLiteral("状态栏(&S)");
    case cmd::Pan: return QStringLiteral("平移");
    case cmd::ZoomIn: return QStringLiteral("放大");
    case cmd::ZoomOut: return QStringLiteral("缩小");
    case cmd::Restore: return QStringLiteral("还原");
    case cmd::ListExport: return QStringLiteral("列表导出");
    case cmd::ExitWindow: return QStringLiteral("退出");
    case cmd::ExportText: return QStringLiteral("输出文件");
    case cmd::ExportCorvid: return QStringLiteral("输出Corvid数据");
    case cmd::ExportCass: return QStringLiteral("输出CASS数据");
    case cmd::ExportDxf: return QStringLiteral("输出DXF文件");
    case cmd::ExportSdCard: return QStringLiteral("输出SD卡文件");
    case cmd::CoordEdit: return QStringLiteral("常规坐标");
    case cmd::CodeEdit: return QStringLiteral("常规编码");
    case cmd::AlderAlignment: return QStringLiteral("Alder平面定线");
    case cmd::JuniperCoord: return QStringLiteral("全站仪Juniper坐标数据编辑");
    case cmd::JuniperXsect: return QStringLiteral("Juniper横断数据编辑");
    case cmd::JuniperHCurve: return QStringLiteral("Juniper平曲线");
    case cmd::JuniperVCurve: return QStringLiteral("Juniper竖曲线");
    case cmd::ComConfig: return QStringLiteral("通讯配置");
    case cmd::Upload: return QStringLiteral("上传");
    case cmd::Download: return QStringLiteral("下载");
    case cmd::QuillLevel: return QStringLiteral("Quill电子水准仪");
    case cmd::WrenLevel: return QStringLiteral("Wren电子水准仪");
    case cmd::FieldBook: return QStringLiteral("导出水准手簿");
    case cmd::UsbDownload: return QStringLiteral("通过USB下载数据");
    case cmd::UsbUploadCoord: return QStringLiteral("USB方式上传坐标");
    case cmd::UsbUploadCode: return QStringLiteral("USB方式上传代码");
    case cmd::Transit: return QStringLiteral("坐标转换");
    case cmd::Calcpad: return QStringLiteral("坐标计算");
    case cmd::Postproc: return QStringLiteral("坐标批量正算");
    case cmd::Help: return QStringLiteral("帮助(&H)");
    case cmd::About: return QStringLiteral("关于(&A)...");
    case cmd::AddRecord: return QStringLiteral("添加");
    case cmd::EditRecord: return QStringLiteral("编辑");
    case cmd::DeleteRecord: return QStringLiteral("删除记录");
    case cmd::DeleteAll: return QStringLiteral("删除所有");
    case cmd::ExportFixed: return QStringLiteral("数据导出");
    case cmd::VegaAngleExport: case cmd::BirchAngleExport: return QStringLiteral("角度导出");
    case cmd::VegaHdExport: case cmd::BirchHdExport: return QStringLiteral("平距导出");
    case cmd::VegaSdExport: case cmd::BirchSdExport: return QStringLiteral("斜距导出");
    case cmd::AdjustForm: return QStringLiteral("平差计算");
    case cmd::AdjustReport: return QStringLiteral("平差报告");
    case cmd::RestoreLast: return QStringLiteral("恢复上次的工作数据");
    default: return QString::number(id);
    }
}

QAction* CommandRegistry::action(int id)
{
    // This is a reference into the hash: a missing id inserts a null pointer, which the branch
    // below replaces with the new action, so each id gets exactly one action.
    QAction*& a = m_actions[id];
    if (!a) {
        a = new QAction(defaultText(id), this);
        a->setData(id);
        // The action is enabled at once when a handler was installed before it was first asked
        // for; otherwise setHandler enables it later.
        a->setEnabled(m_handlers.contains(id));
        connect(a, &QAction::triggered, this, [this, id] { trigger(id); });
    }
    return a;
}

void CommandRegistry::setHandler(int id, std::function<void()> handler)
{
    // Installing a handler again for the same id replaces the earlier one.
    m_handlers.insert(id, std::move(handler));
    action(id)->setEnabled(true);
}

bool CommandRegistry::trigger(int id)
{
    // An id without a handler does nothing and returns false, so callers such as navigation
    // buttons may trigger any id.
    auto it = m_handlers.constFind(id);
    if (it == m_handlers.constEnd())
        return false;
    const auto fn = it.value(); // a handler may replace handlers while it runs
    fn();
    return true;
}

} // namespace kestrel
