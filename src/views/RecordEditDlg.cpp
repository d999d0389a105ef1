/*
 * Two non-modal record editors that delete themselves when closed. CRecordEditDlg builds one line
 * edit per field of the table description from editorTable(kind), fills them from the row texts by
 * position, and on save collects the texts in the same order for addRecord or updateRecord.
 * CHCurveEditDlg does the same for horizontal-curve rows: when adding, radio buttons choose the
 * element kind, and when editing the kind is fixed by the row. Both use buttonRow for the save,
 * extra and cancel buttons. A save that fails leaves the dialog open with its texts, and the
 * message comes from the record functions.
 */
#include "views/RecordEditDlg.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/KestrelApp.h"

namespace kestrel {

namespace {

// Builds a right-aligned row of buttons: save, the optional extra button, then a new cancel button
// wired to reject. Only save is default and auto-default, so Enter in a line edit saves. The other
// two are not auto-default, so giving them focus does not move Enter onto them.
QHBoxLayout* buttonRow(QDialog* dlg, QPushButton* save, QPushButton* extra = nullptr)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    save->setDefault(true);
    save->setAutoDefault(true);
    save->setObjectName(QStringLiteral("saveButton"));
    row->addWidget(save);
    if (extra) {
        extra->setAutoDefault(false);
        row->addWidget(extra);
    }
    auto* cancel = new QPushButton(QStringLiteral("取消"), dlg);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAutoDefault(false);
    QObject::connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);
    row->addWidget(cancel);
    return row;
}

} // namespace

// ------------------------------------------------------------------ CRecordEditDlg

CRecordEditDlg::CRecordEditDlg(CKestrelApp& app, int kind, bool editing, const QStringList& values, QWidget* parent)
    : QDialog(parent), m_app(app), m_kind(kind), m_editing(editing), m_table(editorTable(kind))
{
    // Every later step dereferences m_table, and Q_ASSERT checks only in debug builds, so the
    // caller must pass a kind that editorTable knows.
    Q_ASSERT(m_table);
    // With WA_DeleteOnClose and no modality, close() frees the dialog; a caller must not use its
    // pointer after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setObjectName(QStringLiteral("editDialog%1").arg(m_table->dialogId));
    const QString title = editing ? m_table->editTitle : m_table->addTitle;
    // An empty title for the current mode falls back to the table's general dialog title.
    setWindowTitle(title.isEmpty() ? m_table->dialogTitle : title);

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    for (int i = 0; i < m_table->fields.size(); ++i) {
        const EditorField& fd = m_table->fields.at(i);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(fd.column);
        edit->setMinimumWidth(180);
        // values.value(i) yields an empty string past the end of the list, so an add dialog (empty
        // values) starts with blank edits.
        edit->setText(values.value(i));
        // The key column depends on the table: SN for name-keyed tables, ID for id-keyed ones. No
        // other column is ever locked.
        const bool isKey = (m_table->key == EditKey::Name && fd.column == QLatin1String("SN"))
                        || (m_table->key == EditKey::Id && fd.column == QLatin1String("ID"));
        // The disabled ID edit stays in m_edits, so OnSave still sends its empty text in its place
        // in the list.
        if (isKey && m_table->key == EditKey::Id && !editing) {
            // A new row is numbered after the last one.
            edit->setEnabled(false);
            edit->setPlaceholderText(QStringLiteral("自动编号"));
        } else if (isKey && editing && kind != KIND_ALDER_ALIGNMENT && kind != KIND_JUNIPER_VCURVE) {
            edit->setEnabled(false); // the key of the row being edited cannot change
        }
        form->addRow(fd.label, edit);
        // OnSave pairs texts with fields only by their position in m_edits. field() looks an edit
        // up by its column through objectName.
        m_edits << edit;
    }
    if (kind == KIND_ALDER_ALIGNMENT) {
        auto* hint = new QLabel(QStringLiteral("（定线类型：0-直线，1-圆曲线，2-缓和曲线，3-终点）"), this);
        hint->setObjectName(QStringLiteral("hint"));
        layout->addWidget(hint);
    }
    m_save = new QPushButton(editing ? QStringLiteral("保存") : QStringLiteral("添加"), this);
    connect(m_save, &QPushButton::clicked, this, [this] { OnSave(); });
    if (kind == KIND_JUNIPER_VCURVE) {
        m_finish = new QPushButton(QStringLiteral("完成确认"), this);
        m_finish->setObjectName(QStringLiteral("finishButton"));
        connect(m_finish, &QPushButton::clicked, this, &CRecordEditDlg::OnFinish);
    }
    layout->addLayout(buttonRow(this, m_save, m_finish));
    // Focus goes to the first editable field, which skips a key that is locked.
    for (QLineEdit* e : m_edits)
        if (e->isEnabled()) { e->setFocus(); break; }
}

QLineEdit* CRecordEditDlg::field(const QString& column) const
{
    for (QLineEdit* e : m_edits)
        if (e->objectName() == column)
            return e;
    return nullptr;
}

// Sends every edit's text in field order, including disabled ones, and passes an empty field list,
// unlike CHCurveEditDlg::OnSave, which builds its own.
bool CRecordEditDlg::OnSave()
{
    QStringList values;
    for (QLineEdit* e : m_edits)
        values << e->text();
    const SaveResult r = m_editing ? updateRecord(m_app.db(), m_app.sink(), m_kind, {}, values)
                                   : addRecord(m_app.db(), m_app.sink(), m_kind, {}, values);
    if (r != SaveResult::Saved)
        return false; // the message was shown; the dialog stays open with its texts
    // The list and the plot read the table again on the database's announcement.
    if (m_editing && m_kind != KIND_JUNIPER_VCURVE) {
        // An edited row closes the dialog, except for the vertical curve, which stays open until
        // "完成确认". An added row leaves the dialog open; the next branch makes it ready for another
        // row.
        close();
    } else if (!m_editing) {
        // Ready for the next record: the first field selected for typing over.
        for (QLineEdit* e : m_edits)
            if (e->isEnabled()) { e->setFocus(); e->selectAll(); break; }
    }
    return true;
}

void CRecordEditDlg::OnFinish()
{
    // On failure the dialog stays open; this method shows no message of its own.
    if (!completeVerticalCurve(m_app.db(), m_app.sink()))
        return;
    close();
}

// ------------------------------------------------------------------ CHCurveEditDlg

namespace {

// Maps a curve column to its form label. A column not in the static table is labelled with its own
// name.
QString editLabel(const QString& column)
{
    static const QHash<QString, QString> labels = {
        {"STUNNO", "桩号："}, {"ECOOR", "东坐标(E)："}, {"NCOOR", "北坐标(N)："}, {"RA", "半径："}, {"A1", "A1："},
        {"A2", "A2："}, {"PA", "方位角："}, {"DIST2", "距离："}, {"ARCLENGTH", "弧长："}, {"LENGTH2", "长度："}};
    return labels.value(column, column);
}

/// Fields of a row whose ATTR names no known element: every value column of the table.
QList<EditorField> allCurveFields()
{
    QList<EditorField> out;
    // This order is the order of the edits, and therefore of the row texts, when editing a row
    // whose kind curveElementFields does not know.
    for (const char* c : {"STUNNO", "ECOOR", "NCOOR", "LENGTH2", "A1", "A2", "PA", "DIST2", "RA", "ARCLENGTH"})
        out << EditorField{QString::fromLatin1(c), editLabel(QString::fromLatin1(c)), false};
    return out;
}

} // namespace

CHCurveEditDlg::CHCurveEditDlg(CKestrelApp& app, bool editing, const QString& elementKind, const QStringList& values,
                               QWidget* parent)
    : QDialog(parent), m_app(app), m_editing(editing), m_elementKind(elementKind)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("Juniper平曲线数据编辑"));
    setObjectName(editing ? QStringLiteral("editDialog230") : QStringLiteral("editDialog229"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;

    // Adding builds a fixed pool of five label and edit rows that every element kind reuses;
    // chooseKind relabels and hides them. OnSave reads one edit per field of the kind, so
    // curveElementFields must never return more than five fields for a kind offered here.
    if (!editing) {
        auto* radios = new QHBoxLayout;
        auto* group = new QButtonGroup(this);
        for (const QString& k : curveElementKinds()) {
            auto* b = new QRadioButton(curveElementButton(k), this);
            b->setObjectName(k);
            group->addButton(b);
            radios->addWidget(b);
            m_kindButtons << b;
            // k is captured by value. Only the toggle to checked acts, so the un-checking of the
            // button chosen before does nothing.
            connect(b, &QRadioButton::toggled, this, [this, k](bool on) { if (on) chooseKind(k); });
        }
        layout->addLayout(radios);
        layout->addLayout(form);
        for (int i = 0; i < 5; ++i) {
            auto* label = new QLabel(this);
            auto* edit = new QLineEdit(this);
            edit->setMinimumWidth(180);
            m_labels << label;
            m_edits << edit;
            form->addRow(label, edit);
        }
        // Checking the first button already runs chooseKind for its kind through the toggled
        // signal. The explicit call then sets START; if that button is already checked, the call
        // only clears the empty fields again.
        m_kindButtons.first()->setChecked(true); // "起始点" at open
        chooseKind(QStringLiteral("START"));
    } else {
        // An element kind that curveElementFields does not know falls back to every value column,
        // so no part of the row is hidden.
        m_fields = curveElementFields(elementKind);
        if (m_fields.isEmpty())
            m_fields = allCurveFields();
        m_heading = new QLabel(QStringLiteral("定义元素：%1%2").arg(elementKind, curveElementHeading(elementKind)), this);
        m_heading->setObjectName(QStringLiteral("heading"));
        layout->addWidget(m_heading);
        layout->addLayout(form);
        // values[0] is the row's ID, shown but locked. The kind's fields take values[1], values[2]
        // and so on, in order.
        m_id = new QLineEdit(values.value(0), this);
        m_id->setObjectName(QStringLiteral("ID"));
        m_id->setEnabled(false);
        form->addRow(QStringLiteral("序号："), m_id);
        for (int i = 0; i < m_fields.size(); ++i) {
            auto* label = new QLabel(editLabel(m_fields.at(i).column), this);
            auto* edit = new QLineEdit(values.value(i + 1), this);
            edit->setObjectName(m_fields.at(i).column);
            edit->setMinimumWidth(180);
            m_labels << label;
            m_edits << edit;
            form->addRow(label, edit);
        }
    }
    m_save = new QPushButton(editing ? QStringLiteral("保存") : QStringLiteral("添加"), this);
    connect(m_save, &QPushButton::clicked, this, [this] { OnSave(); });
    layout->addLayout(buttonRow(this, m_save));
}

QRadioButton* CHCurveEditDlg::kindButton(const QString& elementKind) const
{
    for (QRadioButton* b : m_kindButtons)
        if (b->objectName() == elementKind)
            return b;
    return nullptr;
}

void CHCurveEditDlg::chooseKind(const QString& elementKind)
{
    // The edit dialog has no radio buttons and its kind is fixed, so choosing is ignored there.
    if (m_editing)
        return;
    m_elementKind = elementKind;
    m_fields = curveElementFields(elementKind);
    // The first m_fields.size() edits take the kind's labels and column names; the rest are hidden
    // and lose their object name. For example, a three-field kind shows edits 0–2 and hides 3–4.
    // Texts are cleared in every edit, so switching kinds discards whatever was typed.
    for (int i = 0; i < m_edits.size(); ++i) {
        const bool used = i < m_fields.size();
        m_labels.at(i)->setText(used ? m_fields.at(i).label : QString());
        m_labels.at(i)->setVisible(used);
        m_edits.at(i)->setVisible(used);
        m_edits.at(i)->setObjectName(used ? m_fields.at(i).column : QString());
        m_edits.at(i)->clear();
    }
    // This keeps the radio buttons in step when the method is called directly. setChecked
    // re-enters chooseKind once through toggled, and that second call finds the button checked and
    // stops.
    if (QRadioButton* b = kindButton(elementKind); b && !b->isChecked())
        b->setChecked(true);
}

bool CHCurveEditDlg::OnSave()
{
    // The field list is the table's first field followed by the kind's fields, and the values line
    // up with it. The first value is the ID text, empty when adding because there is no ID edit,
    // then one text per used edit; hidden edits are left out.
    const EditorTable* t = editorTable(KIND_JUNIPER_HCURVE);
    QList<EditorField> fields{t->fields.at(0)};
    fields += m_fields;
    QStringList values{m_id ? m_id->text() : QString()};
    for (int i = 0; i < m_fields.size(); ++i)
        values << m_edits.at(i)->text();
    const SaveResult r = m_editing
        ? updateRecord(m_app.db(), m_app.sink(), KIND_JUNIPER_HCURVE, fields, values)
        : addRecord(m_app.db(), m_app.sink(), KIND_JUNIPER_HCURVE, fields, values, curveAttrPrefix() + m_elementKind);
    if (r != SaveResult::Saved)
        return false;
    // After adding, the dialog stays open and keeps the texts just saved.
    if (m_editing)
        close();
    return true;
}

} // namespace kestrel
