#pragma once
#include <QString>

#include "adjust/AdjustCalc.h"
#include "adjust/AdjustGrid.h"
#include "db/ProjectDatabase.h"

class QTextDocument;

namespace kestrel {

/// The texts of the form that a report carries besides the grid and the fields.
struct ReportNames {
    QString project;     ///< "工程名称："
    QString calculator;  ///< "计算者："
    QString checker;     ///< "校核者："
    QString grade;       ///< the text of the selected grade
};

/// The report row table of a kind ("ClosedTraverse" ...) and its template file
/// name ("ClosedTraverse.dnr" ...); empty for a kind out of range.
QString reportTable(int kind);
QString reportTemplateName(int kind);

/// Replaces the kind's row table and AdjustCommonFields with the grid and the
/// result fields, in one transaction: on a database error the previous report
/// stays whole and false is returned (the database shows the error).
bool writeReportTables(ProjectDatabase& db, const AdjustGrid& grid, const AdjustFields& fields, const ReportNames& names);

/// The template of a kind: DNRReport/<name> beside the program when that file
/// exists, else the one built into the program. Empty when neither is found.
QString loadReportTemplate(int kind);

/// Renders the kind's report from the report tables of the database to HTML.
/// On failure returns an empty text and sets *error.
QString renderReportHtml(ProjectDatabase& db, int kind, QString* error = nullptr);
/// Renders a template text with the report tables (used by the above and by tests).
QString renderReportTemplate(ProjectDatabase& db, int kind, const QString& templateText, QString* error = nullptr);

/// Lays out report HTML on A4 landscape pages and writes a PDF file. Needs a
/// QGuiApplication (fonts); returns an empty text on success, else the reason.
QString writeReportPdf(const QString& html, const QString& path);

/// Lays out a document on A4 pages (landscape or portrait) and writes it as a PDF file
/// titled `title`. The report and the user manual are both written this way. Needs a
/// QGuiApplication; returns an empty text on success, else the reason.
QString writeDocumentPdf(QTextDocument& doc, const QString& path, const QString& title, bool landscape);

} // namespace kestrel
