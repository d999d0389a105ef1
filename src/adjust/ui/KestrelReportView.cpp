/*
 * Shows one HTML report in a read-only browser, with print and PDF buttons above it. setReport
 * stores the HTML and enables both buttons only when that HTML is non-empty. The print and export
 * handlers work from the stored HTML, not from the viewer, and return at once when it is empty.
 * Export asks for a file through the shared file chooser, then reports success or the writer's
 * error text through the message sink.
 */
#include "adjust/ui/KestrelReportView.h"

#include <QHBoxLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

#include "adjust/AdjustReport.h"
#include "uikit/FileChooser.h"

namespace kestrel {

CKestrelReportView::CKestrelReportView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("adjustReportView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* bar = new QHBoxLayout;
    m_print = new QPushButton(QStringLiteral("打印"), this);
    m_print->setObjectName(QStringLiteral("printButton"));
    m_pdf = new QPushButton(QStringLiteral("导出PDF"), this);
    m_pdf->setObjectName(QStringLiteral("pdfButton"));
    bar->addWidget(m_print);
    bar->addWidget(m_pdf);
    bar->addStretch(1);
    layout->addLayout(bar);
    // The viewer fills the rest of the tab and follows its size.
    m_viewer = new QTextBrowser(this);
    m_viewer->setObjectName(QStringLiteral("reportViewer"));
    // Clicking a link in the report does not navigate, so the shown report stays in place.
    m_viewer->setOpenLinks(false);
    layout->addWidget(m_viewer, 1);
    // Both buttons stay disabled until setReport receives non-empty HTML.
    m_print->setEnabled(false);
    m_pdf->setEnabled(false);
    connect(m_print, &QPushButton::clicked, this, &CKestrelReportView::OnPrint);
    connect(m_pdf, &QPushButton::clicked, this, &CKestrelReportView::OnExportPdf);
}

void CKestrelReportView::setReport(const QString& html)
{
    m_html = html;
    m_viewer->setHtml(html);
    m_print->setEnabled(!html.isEmpty());
    m_pdf->setEnabled(!html.isEmpty());
}

// Reads back the viewer's rendered text, so markup is stripped and only what is displayed is
// returned.
QString CKestrelReportView::reportText() const { return m_viewer->toPlainText(); }

void CKestrelReportView::OnExportPdf()
{
    if (m_html.isEmpty())
        return;
    const QString path = fileChooser().saveFileName(this, QStringLiteral("导出PDF"), QStringLiteral("PDF (*.pdf)"),
                                                    QStringLiteral("pdf"));
    if (path.isEmpty())
        return;
    // An empty error string means the PDF was written; any other text is shown as an error
    // message.
    const QString error = writeReportPdf(m_html, path);
    if (error.isEmpty())
        sink().message(QStringLiteral("报表已导出为PDF！"));
    else
        sink().message(error, IMessageSink::Icon::Error);
}

void CKestrelReportView::OnPrint()
{
    if (m_html.isEmpty())
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    // The document lives on this stack frame for as long as exec runs, which is why the preview
    // lambda may capture it by reference.
    QTextDocument doc;
    doc.setHtml(m_html);
    // The preview's own print button leads on to the print dialog.
    QPrintPreviewDialog preview(&printer, this);
    preview.setObjectName(QStringLiteral("printPreview"));
    preview.setWindowTitle(QStringLiteral("打印预览"));
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [&doc](QPrinter* p) { doc.print(p); });
    preview.exec();
}

} // namespace kestrel
