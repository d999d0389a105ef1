#pragma once
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>

#include "adjust/AdjustCalc.h"
#include "adjust/AdjustGrid.h"
#include "base/Messages.h"
#include "db/ProjectDatabase.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kestrel {

class AdjustGridModel;
class CKestrelReportView;

/// The grid of the adjustment form: edits in place on one click, Tab moves to
/// the next cell, Enter to the cell below; remembers the column of the last click.
class AdjustGridView : public QTableView {
    Q_OBJECT
public:
    explicit AdjustGridView(QWidget* parent = nullptr);
    int lastClickColumn() const { return m_lastClickColumn; }
    /// Commits an open in-place edit to its cell.
    void commitOpenEdit();

private:
    void moveDown();
    int m_lastClickColumn = -1;
};

/// The adjustment form ("平差计算" tab): kind and options, the editable grid, the
/// buttons that append, delete, clear, open and save rows, import level data,
/// calculate and generate the report, and the result fields under the grid.
class CKestrelHDFormView : public QWidget {
    Q_OBJECT
public:
    CKestrelHDFormView(ProjectDatabase& db, QWidget* parent = nullptr);
    ~CKestrelHDFormView() override;

    void setSink(IMessageSink* sink) { m_sink = sink; }
    /// The report view that "生成报表" fills.
    void setReportView(CKestrelReportView* view) { m_reportView = view; }

    AdjustGrid& grid() { return m_grid; }
    const AdjustFields& fields() const { return m_fields; }
    AdjustGridView* gridView() { return m_view; }

    // Handlers of the buttons and the kind list.
    void OnSelchangeKind();
    void OnAppend();
    void OnDeleteRow();
    void OnClear();
    void OnSaveAs();
    void OnOpen();
    void OnImport();
    void OnCalculate();
    void OnReport();

signals:
    /// A report was generated and shown in the report view.
    void reportGenerated();

private:
    IMessageSink& sink() const { return m_sink ? *m_sink : defaultSink(); }
    void buildChoiceRows(QVBoxLayout* root);
    void buildTitle(QVBoxLayout* root);
    void buildButtonRow(QVBoxLayout* root);
    void buildResultFields(QVBoxLayout* root);
    QLineEdit* addField(QGridLayout* layout, int row, int col, const QString& label, const QString& unit, int id,
                        const char* name);
    void applyColumns();
    void fieldsToControls();
    void controlsToFields();
    AdjustOptions options() const;

    ProjectDatabase& m_db;
    IMessageSink* m_sink = nullptr;
    CKestrelReportView* m_reportView = nullptr;
    AdjustGrid m_grid;
    AdjustFields m_fields;
    AdjustGridModel* m_model = nullptr;
    AdjustGridView* m_view = nullptr;

    QComboBox* m_kind = nullptr;
    QComboBox* m_import = nullptr;
    QPushButton* m_importButton = nullptr;
    QLineEdit* m_project = nullptr;
    QComboBox* m_angleMode = nullptr;
    QComboBox* m_distMode = nullptr;
    QComboBox* m_grade = nullptr;
    QLabel* m_title = nullptr;
    QLineEdit* m_fh = nullptr;
    QLineEdit* m_fr = nullptr;
    QLineEdit* m_fb = nullptr;
    QLineEdit* m_L = nullptr;
    QLineEdit* m_fx = nullptr;
    QLineEdit* m_fy = nullptr;
    QLineEdit* m_f = nullptr;
    QLineEdit* m_K = nullptr;
    QLineEdit* m_calcName = nullptr;
    QLineEdit* m_checkName = nullptr;
};

} // namespace kestrel
