/*
 * Builds the adjustment form out of choice rows, a title, the grid view over an AdjustGridModel, a
 * button row and the result fields, then routes each button to a handler. Every handler first
 * calls commitOpenEdit so that a cell still being typed reaches m_grid, then works on m_grid or
 * m_fields and calls m_model->reset() to redraw. Result texts travel between m_fields and the line
 * edits through fieldsToControls and controlsToFields, around calculation and report generation.
 * OnSelchangeKind sets kind, columns, enabled fields, grades and import entries together, and the
 * constructor calls it once for the first kind.
 */
#include "adjust/ui/KestrelHDFormView.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "adjust/AdjustReport.h"
#include "adjust/LevelImport.h"
#include "adjust/ui/AdjustGridModel.h"
#include "adjust/ui/KestrelReportView.h"
#include "uikit/FileChooser.h"

namespace kestrel {

namespace {

// Enter ends the edit and moves to the cell below; Tab (handled by the view)
// moves to the next editable cell.
class GridDelegate : public QStyledItemDelegate {
public:
    GridDelegate(std::function<void()> onEnter, QObject* parent) : QStyledItemDelegate(parent), m_onEnter(std::move(onEnter)) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            // Centred like the model's display text, and named cellEditor so that it can be found
            // by name.
            edit->setAlignment(Qt::AlignCenter);
            edit->setObjectName(QStringLiteral("cellEditor"));
        }
        return w;
    }
    // Return and Enter are taken before the line edit sees them: the text is committed, the editor
    // closed, and the move to the next row is posted with a zero-delay timer so that it runs after
    // the editor is gone. The timer's context is the delegate's parent, so the move is dropped if
    // that object is deleted first.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                auto* editor = qobject_cast<QWidget*>(object);
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                QTimer::singleShot(0, parent(), [f = m_onEnter] { f(); });
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    std::function<void()> m_onEnter;
};

// Every control carries its numeric id in the controlId property next to its object name.
QComboBox* combo(QWidget* parent, const QStringList& items, int id, const char* name)
{
    auto* c = new QComboBox(parent);
    c->addItems(items);
    c->setProperty("controlId", id);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QPushButton* button(QWidget* parent, const QString& text, int id, const char* name)
{
    auto* b = new QPushButton(text, parent);
    b->setProperty("controlId", id);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

AdjustGridView::AdjustGridView(QWidget* parent) : QTableView(parent)
{
    setObjectName(QStringLiteral("adjustGrid"));
    setProperty("controlId", 1040);
    setItemDelegate(new GridDelegate([this] { moveDown(); }, this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // CurrentChanged opens an editor whenever the current cell moves, including the move made by
    // moveDown, and AnyKeyPressed lets typing start an edit directly.
    setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked
                    | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(true);
    setShowGrid(true);
    verticalHeader()->setVisible(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(18);
    verticalHeader()->setMinimumSectionSize(18);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // The column of the last press decides whether OnDeleteRow accepts the current row.
    connect(this, &QAbstractItemView::pressed, this, [this](const QModelIndex& index) { m_lastClickColumn = index.column(); });
}

void AdjustGridView::commitOpenEdit()
{
    // Only an open editor is committed; with none this does nothing.
    if (state() == QAbstractItemView::EditingState) {
        if (QWidget* editor = indexWidget(currentIndex())) {
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
}

void AdjustGridView::moveDown()
{
    const QModelIndex cur = currentIndex();
    if (!cur.isValid() || !model())
        return;
    // On the last row the index below is invalid and the current cell stays where it is.
    const QModelIndex below = model()->index(cur.row() + 1, cur.column());
    if (below.isValid())
        setCurrentIndex(below);
}

CKestrelHDFormView::CKestrelHDFormView(ProjectDatabase& db, QWidget* parent) : QWidget(parent), m_db(db), m_grid(0)
{
    setObjectName(QStringLiteral("adjustFormView"));
    auto* root = new QVBoxLayout(this);
    buildChoiceRows(root);
    buildTitle(root);
    // The model wraps m_grid by reference, so it must exist before the view receives it and must
    // be gone before m_grid, as the destructor arranges.
    m_model = new AdjustGridModel(m_grid, this);
    m_view = new AdjustGridView(this);
    m_view->setModel(m_model);
    root->addWidget(m_view, 1);
    buildButtonRow(root);
    buildResultFields(root);
    // currentIndexChanged does not fire for the initial index, so the constructor calls
    // OnSelchangeKind itself.
    connect(m_kind, &QComboBox::currentIndexChanged, this, [this] { OnSelchangeKind(); });
    connect(m_importButton, &QPushButton::clicked, this, &CKestrelHDFormView::OnImport);

    // First display: kind 0, its layout (the sequence and station columns 50 wide),
    // import disabled, fh disabled.
    OnSelchangeKind();
    // Set after applyColumns so that it overrides the kind's width for column 1.
    m_view->setColumnWidth(1, 50);
}

/// The rows of choices above the grid: kind, import and project; angle and
/// distribution modes and grade.
void CKestrelHDFormView::buildChoiceRows(QVBoxLayout* root)
{
    // Kind, import and project.
    auto* top = new QHBoxLayout;
    // The kind combo lists adjustKindLabels in order, and OnSelchangeKind takes its index as the
    // kind.
    m_kind = combo(this, adjustKindLabels(), 1002, "kindCombo");
    m_import = combo(this, {}, 1003, "importCombo");
    m_import->setMinimumWidth(160);
    m_importButton = button(this, QStringLiteral("导入"), 1000, "importButton");
    m_project = new QLineEdit(this);
    m_project->setObjectName(QStringLiteral("projectEdit"));
    m_project->setProperty("controlId", 1016);
    top->addWidget(new QLabel(QStringLiteral("平差类型："), this));
    top->addWidget(m_kind);
    top->addSpacing(12);
    top->addWidget(new QLabel(QStringLiteral("导入数据："), this));
    top->addWidget(m_import);
    top->addWidget(m_importButton);
    top->addSpacing(12);
    top->addWidget(new QLabel(QStringLiteral("工程名称："), this));
    top->addWidget(m_project, 1);
    root->addLayout(top);

    auto* opts = new QHBoxLayout;
    m_angleMode = combo(this, {QStringLiteral("左角"), QStringLiteral("右角")}, 1046, "angleModeCombo");
    m_distMode = combo(this, {QStringLiteral("距离"), QStringLiteral("测站数")}, 1048, "distModeCombo");
    // Filled for kind 0 here; OnSelchangeKind replaces the grade list whenever the kind is set.
    m_grade = combo(this, adjustGradeLabels(0), 1051, "gradeCombo");
    opts->addWidget(new QLabel(QStringLiteral("测角模式："), this));
    opts->addWidget(m_angleMode);
    opts->addSpacing(12);
    opts->addWidget(new QLabel(QStringLiteral("水准误差分配模式："), this));
    opts->addWidget(m_distMode);
    opts->addSpacing(12);
    opts->addWidget(new QLabel(QStringLiteral("等级："), this));
    opts->addWidget(m_grade);
    opts->addStretch(1);
    root->addLayout(opts);
}

/// The centred blue title over the grid.
void CKestrelHDFormView::buildTitle(QVBoxLayout* root)
{
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("titleLabel"));
    m_title->setProperty("controlId", 1039);
    m_title->setAlignment(Qt::AlignCenter);
    QFont tf(QStringLiteral("Arial"));
    tf.setPixelSize(25);
    tf.setWeight(QFont::Bold);
    m_title->setFont(tf);
    QPalette tp = m_title->palette();
    tp.setColor(QPalette::WindowText, Qt::blue);
    m_title->setPalette(tp);
    root->addWidget(m_title);
}

/// The buttons under the grid, wired to their handlers.
void CKestrelHDFormView::buildButtonRow(QVBoxLayout* root)
{
    auto* buttons = new QHBoxLayout;
    QPushButton* append = button(this, QStringLiteral("追加"), 1033, "appendButton");
    QPushButton* del = button(this, QStringLiteral("删除"), 1041, "deleteButton");
    QPushButton* clear = button(this, QStringLiteral("清空"), 1005, "clearButton");
    QPushButton* open = button(this, QStringLiteral("打开"), 0, "openButton");
    open->setToolTip(QStringLiteral("打开用“数据另存”保存的CSV文件"));
    QPushButton* save = button(this, QStringLiteral("数据另存"), 1037, "saveButton");
    QPushButton* calc = button(this, QStringLiteral("计算"), 1008, "calcButton");
    QPushButton* report = button(this, QStringLiteral("生成报表"), 1009, "reportButton");
    // The editing buttons sit on the left, calculation and report on the right of a stretch.
    for (QPushButton* b : {append, del, clear, open, save})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(calc);
    buttons->addWidget(report);
    root->addLayout(buttons);

    connect(append, &QPushButton::clicked, this, &CKestrelHDFormView::OnAppend);
    connect(del, &QPushButton::clicked, this, &CKestrelHDFormView::OnDeleteRow);
    connect(clear, &QPushButton::clicked, this, &CKestrelHDFormView::OnClear);
    connect(open, &QPushButton::clicked, this, &CKestrelHDFormView::OnOpen);
    connect(save, &QPushButton::clicked, this, &CKestrelHDFormView::OnSaveAs);
    connect(calc, &QPushButton::clicked, this, &CKestrelHDFormView::OnCalculate);
    connect(report, &QPushButton::clicked, this, &CKestrelHDFormView::OnReport);
}

/// The result fields and the names of calculator and checker.
void CKestrelHDFormView::buildResultFields(QVBoxLayout* root)
{
    auto* results = new QGridLayout;
    m_fh = addField(results, 0, 0, QStringLiteral("水准闭合差 fh="), QStringLiteral("m"), 1020, "fhEdit");
    m_fr = addField(results, 0, 1, QStringLiteral("限差     fr="), QStringLiteral("mm / ″"), 1021, "frEdit");
    m_fb = addField(results, 0, 2, QStringLiteral("角度闭合差 fb="), QStringLiteral("″"), 1047, "fbEdit");
    m_L = addField(results, 0, 3, QStringLiteral("路线长度    L="), QStringLiteral("m"), 1049, "LEdit");
    m_fx = addField(results, 1, 0, QStringLiteral("X坐标闭合差 fx="), QStringLiteral("m"), 1022, "fxEdit");
    m_fy = addField(results, 1, 1, QStringLiteral("Y坐标闭合差 fy="), QStringLiteral("m"), 1023, "fyEdit");
    m_f = addField(results, 1, 2, QStringLiteral("全长闭合差 f="), QStringLiteral("m"), 1024, "fEdit");
    m_K = addField(results, 1, 3, QStringLiteral("相对闭合差  K=1/"), QString(), 1025, "KEdit");
    m_calcName = addField(results, 2, 0, QStringLiteral("计算者："), QString(), 1018, "calcNameEdit");
    m_checkName = addField(results, 2, 1, QStringLiteral("校核者："), QString(), 1019, "checkNameEdit");
    root->addLayout(results);
}

CKestrelHDFormView::~CKestrelHDFormView()
{
    // The grid is a member and dies before QWidget deletes the child widgets: take the
    // view and its model down first, so that nothing reads the grid after it is gone.
    delete m_view;
    m_view = nullptr;
    delete m_model;
    m_model = nullptr;
}

QLineEdit* CKestrelHDFormView::addField(QGridLayout* layout, int row, int col, const QString& label, const QString& unit,
                                        int id, const char* name)
{
    // Each field is a label, the edit and a unit label in one cell of the grid layout; only the
    // edit is returned for the caller to keep.
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setProperty("controlId", id);
    edit->setMinimumWidth(90);
    auto* cell = new QHBoxLayout;
    cell->addWidget(new QLabel(label, this));
    cell->addWidget(edit, 1);
    cell->addWidget(new QLabel(unit, this));
    layout->addLayout(cell, row, col);
    return edit;
}

AdjustOptions CKestrelHDFormView::options() const
{
    // The options are the current combo indexes, so 0 stands for the first entry of each combo,
    // such as 左角 for the angle mode.
    AdjustOptions o;
    o.angleMode = m_angleMode->currentIndex();
    o.grade = m_grade->currentIndex();
    o.distMode = m_distMode->currentIndex();
    return o;
}

// A misclosure over its limit is shown in red.
static void markOverLimit(QLineEdit* edit, bool over)
{
    if (!over) {
        edit->setPalette(QPalette()); // back to the inherited colours
        return;
    }
    // Only the text colour changes; the rest of the palette stays as the edit had it.
    QPalette p = edit->palette();
    p.setColor(QPalette::Text, Qt::red);
    edit->setPalette(p);
}

void CKestrelHDFormView::fieldsToControls()
{
    // Only fb, K and fh carry over-limit flags; their colours are set before the texts.
    markOverLimit(m_fb, m_fields.fbOverLimit);
    markOverLimit(m_K, m_fields.KOverLimit);
    markOverLimit(m_fh, m_fields.fhOverLimit);
    m_fb->setText(m_fields.fb);
    m_fx->setText(m_fields.fx);
    m_fy->setText(m_fields.fy);
    m_f->setText(m_fields.f);
    m_K->setText(m_fields.K);
    m_L->setText(m_fields.L);
    m_fr->setText(m_fields.fr);
    m_fh->setText(m_fields.fh);
}

void CKestrelHDFormView::controlsToFields()
{
    // Reads the result edits back so that a value typed into them goes into the calculation or the
    // report; the over-limit flags are left unchanged.
    m_fields.fb = m_fb->text();
    m_fields.fx = m_fx->text();
    m_fields.fy = m_fy->text();
    m_fields.f = m_f->text();
    m_fields.K = m_K->text();
    m_fields.L = m_L->text();
    m_fields.fr = m_fr->text();
    m_fields.fh = m_fh->text();
}

void CKestrelHDFormView::applyColumns()
{
    // The reset comes first so the view knows the new kind's column count before the widths are
    // applied.
    m_model->reset();
    const QList<int> widths = adjustColumnWidths(m_grid.kind());
    for (int c = 0; c < widths.size(); ++c)
        m_view->setColumnWidth(c, widths[c]);
}

void CKestrelHDFormView::OnSelchangeKind()
{
    const int kind = m_kind->currentIndex();
    // Results are cleared and shown before the kind check, so even a rejected kind leaves the
    // fields empty.
    m_fields.clearResults();
    fieldsToControls();
    if (kind < 0 || kind >= ADJ_KIND_COUNT) {
        sink().message(QStringLiteral("ERROR"), IMessageSink::Icon::Error);
        return;
    }
    m_title->setText(adjustKindLabel(kind) + QStringLiteral("---平差计算表"));
    // An open editor is committed into the old layout before setKind changes the columns.
    m_view->commitOpenEdit();
    m_grid.setKind(kind);
    applyColumns();

    // The three closure kinds enable f, fx, fy, K, fb and fr; the one-angle kind enables f, fx, fy
    // and K; closed and annexed leveling enable fr and fh; the remaining kinds enable none of
    // them.
    const bool closure = kind == ADJ_CLOSED_OUTER || kind == ADJ_CLOSED || kind == ADJ_TWO_ANGLE;
    const bool level = kind == ADJ_LEVEL_CLOSED || kind == ADJ_LEVEL_ANNEXED;
    m_f->setEnabled(closure || kind == ADJ_ONE_ANGLE);
    m_fx->setEnabled(closure || kind == ADJ_ONE_ANGLE);
    m_fy->setEnabled(closure || kind == ADJ_ONE_ANGLE);
    m_K->setEnabled(closure || kind == ADJ_ONE_ANGLE);
    m_fb->setEnabled(closure);
    m_fr->setEnabled(closure || level);
    m_fh->setEnabled(level);

    m_grade->clear();
    m_grade->addItems(adjustGradeLabels(kind));
    m_grade->setCurrentIndex(0);
    m_import->clear();
    // Import entries are read from the database for the leveling kinds only; for the others the
    // list stays empty and disabled.
    if (isLevelingKind(kind)) {
        m_import->addItems(levelImportEntries(m_db));
        m_import->setCurrentIndex(0);
    }
    m_import->setEnabled(isLevelingKind(kind));
    m_importButton->setEnabled(isLevelingKind(kind));
}

void CKestrelHDFormView::OnAppend()
{
    m_view->commitOpenEdit();
    m_grid.appendRow();
    m_model->reset();
    m_view->scrollToBottom();
}

void CKestrelHDFormView::OnDeleteRow()
{
    m_view->commitOpenEdit();
    const QModelIndex cur = m_view->currentIndex();
    // Deleting needs the last press in the sequence column, so pressing a data cell and then the
    // delete button shows a hint instead.
    if (m_view->lastClickColumn() != 0 || !cur.isValid()) {
        sink().message(QStringLiteral("若要删除行记录，请从序号列选择行"));
        return;
    }
    m_grid.deleteRow(cur.row());
    m_model->reset();
}

void CKestrelHDFormView::OnClear()
{
    m_view->commitOpenEdit();
    m_grid.clearRows();
    m_model->reset();
    m_fields.clearResults();
    fieldsToControls();
}

void CKestrelHDFormView::OnSaveAs()
{
    m_view->commitOpenEdit();
    // A name typed without extension gets ".csv".
    const QString path = fileChooser().saveFileName(this, QStringLiteral("数据另存"), QStringLiteral("Excel File(*.csv)"),
                                                    QStringLiteral("csv"), true);
    if (path.isEmpty())
        return;
    saveGridCsv(m_grid, path, sink());
}

void CKestrelHDFormView::OnOpen()
{
    m_view->commitOpenEdit();
    const QString path = fileChooser().openFileName(this, QStringLiteral("打开平差数据"), QStringLiteral("Excel File(*.csv)"));
    if (path.isEmpty())
        return;
    // The model is reset only when loading succeeded.
    if (loadGridCsv(m_grid, path, sink()))
        m_model->reset();
}

void CKestrelHDFormView::OnImport()
{
    m_view->commitOpenEdit();
    // The result is not checked: rows appended before a read failure stay, and the reset shows
    // them.
    importLeveling(m_db, m_grid, m_import->currentText());
    m_model->reset();
}

void CKestrelHDFormView::OnCalculate()
{
    m_view->commitOpenEdit();
    controlsToFields();
    const AdjustOutcome outcome = calculateAdjustment(m_grid, options(), m_fields, sink());
    // The grid is redrawn and the fields shown whatever the outcome.
    m_model->reset();
    fieldsToControls();
    // A cell that is not a number stopped it: take the user to that cell.
    int row = 0, column = 0;
    // Only a Stopped outcome searches for the first cell that is not a number; the view scrolls to
    // it, makes it current and takes focus, so CurrentChanged opens its editor.
    if (outcome == AdjustOutcome::Stopped && firstNonNumberCell(m_grid, &row, &column)) {
        const QModelIndex cell = m_model->index(row, column);
        m_view->scrollTo(cell);
        m_view->setCurrentIndex(cell);
        m_view->setFocus();
    }
}

void CKestrelHDFormView::OnReport()
{
    m_view->commitOpenEdit();
    // Result edits are read back so that hand-edited values reach the report tables.
    controlsToFields();
    ReportNames names;
    names.project = m_project->text();
    names.calculator = m_calcName->text();
    names.checker = m_checkName->text();
    names.grade = m_grade->currentText();
    // Connect is tried only when the database is not already connected; a failed connection ends
    // here without a message of its own.
    if (!m_db.IsConnected() && !m_db.Connect())
        return;
    if (!writeReportTables(m_db, m_grid, m_fields, names))
        return; // the database has shown its error; the viewer keeps the last report
    QString error;
    const QString html = renderReportHtml(m_db, m_grid.kind(), &error);
    if (html.isEmpty()) {
        sink().message(error, IMessageSink::Icon::Error);
        return;
    }
    if (m_reportView)
        m_reportView->setReport(html);
    // reportGenerated is emitted only after the viewer holds the new HTML.
    emit reportGenerated();
    sink().message(QStringLiteral("成功生成报表，请切换到平差报告标签！"));
}

} // namespace kestrel
