// Places the adjustment form and the report view into their client tabs and
// gives the menu entries "平差计算" and "平差报告" their handlers.
#include "adjust/ui/KestrelHDFormView.h"
#include "adjust/ui/KestrelReportView.h"
#include "app/KestrelApp.h"
#include "app/MainFrame.h"

namespace kestrel {

static CommandInstaller installAdjust([](CMainFrame& frame) {
    auto* form = new CKestrelHDFormView(frame.app().db());
    auto* report = new CKestrelReportView;
    form->setSink(&frame.app().sink());
    report->setSink(&frame.app().sink());
    form->setReportView(report);
    // A generated report is shown at once.
    QObject::connect(form, &CKestrelHDFormView::reportGenerated, &frame,
                     [&frame] { frame.showClientTab(CMainFrame::AdjustReportTab); });
    frame.setClientWidget(CMainFrame::AdjustFormTab, form);
    frame.setClientWidget(CMainFrame::AdjustReportTab, report);
    frame.commands().setHandler(cmd::AdjustForm, [&frame] { frame.showClientTab(CMainFrame::AdjustFormTab); });
    frame.commands().setHandler(cmd::AdjustReport, [&frame] { frame.showClientTab(CMainFrame::AdjustReportTab); });
});

} // namespace kestrel
