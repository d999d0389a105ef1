#pragma once
#include <QWidget>

#include "base/Messages.h"

class QPushButton;
class QTextBrowser;

namespace kestrel {

/// The adjustment report tab: the rendered report, with print and PDF export.
class CKestrelReportView : public QWidget {
    Q_OBJECT
public:
    explicit CKestrelReportView(QWidget* parent = nullptr);

    void setSink(IMessageSink* sink) { m_sink = sink; }
    /// Shows a rendered report (HTML).
    void setReport(const QString& html);
    QString reportHtml() const { return m_html; }
    /// The report's plain text as shown.
    QString reportText() const;
    bool hasReport() const { return !m_html.isEmpty(); }

    /// "导出PDF": asks for a file and writes the report as PDF.
    void OnExportPdf();
    /// "打印": a print preview of the report, whose print button asks for the printer.
    void OnPrint();

private:
    IMessageSink& sink() const { return m_sink ? *m_sink : defaultSink(); }

    IMessageSink* m_sink = nullptr;
    QString m_html;
    QTextBrowser* m_viewer = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_pdf = nullptr;
};

} // namespace kestrel
