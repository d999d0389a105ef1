#pragma once
#include <QDialog>
#include <QList>

#include "db/RecordEdits.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kestrel {

class CKestrelApp;

/// The record editor of one table (coordinates, codes, Quill, Wren, Juniper
/// coordinates, alignment, cross sections, vertical curve): a field per column in
/// dialog order, a save button ("添加" when adding, "保存" when editing) and "取消".
/// Each dialog keeps the mode it was opened in.
class CRecordEditDlg : public QDialog {
    Q_OBJECT
public:
    /// `values`: the texts of the row being edited in dialog order (empty when adding).
    CRecordEditDlg(CKestrelApp& app, int kind, bool editing, const QStringList& values = {}, QWidget* parent = nullptr);

    int kind() const { return m_kind; }
    bool isEditing() const { return m_editing; }
    QLineEdit* field(const QString& column) const;
    QPushButton* saveButton() const { return m_save; }
    /// The vertical curve's "完成确认" (nullptr for the other tables).
    QPushButton* finishButton() const { return m_finish; }

    /// Saves the fields (the save button); true when the row was written.
    bool OnSave();
    /// "完成确认" of the vertical curve.
    void OnFinish();

private:
    CKestrelApp& m_app;
    int m_kind;
    bool m_editing;
    const EditorTable* m_table;
    QList<QLineEdit*> m_edits;
    QPushButton* m_save = nullptr;
    QPushButton* m_finish = nullptr;
};

/// The horizontal-curve editor. Adding (dialog 229): a radio button per element kind,
/// five value fields whose labels follow the choice; the fields the kind does not use
/// are hidden. Editing (dialog 230): the element kind as heading, the row's "序号" and
/// the kind's fields.
class CHCurveEditDlg : public QDialog {
    Q_OBJECT
public:
    /// Adding when `values` is empty; editing shows `elementKind` with `values` given
    /// for `ID` followed by the kind's fields.
    CHCurveEditDlg(CKestrelApp& app, bool editing, const QString& elementKind = QStringLiteral("START"),
                   const QStringList& values = {}, QWidget* parent = nullptr);

    QString elementKind() const { return m_elementKind; }
    /// Chooses an element kind (the radio buttons of the add dialog): labels follow,
    /// unused fields hide, all texts are cleared.
    void chooseKind(const QString& elementKind);
    QRadioButton* kindButton(const QString& elementKind) const;
    /// The value fields in order (five when adding); hidden ones are unused by the kind.
    const QList<QLineEdit*>& valueFields() const { return m_edits; }
    QLabel* heading() const { return m_heading; }
    QLineEdit* idField() const { return m_id; }
    QPushButton* saveButton() const { return m_save; }
    bool OnSave();

private:
    CKestrelApp& m_app;
    bool m_editing;
    QString m_elementKind;
    QList<EditorField> m_fields;
    QList<QLabel*> m_labels;
    QList<QLineEdit*> m_edits;
    QList<QRadioButton*> m_kindButtons;
    QLabel* m_heading = nullptr;
    QLineEdit* m_id = nullptr;
    QPushButton* m_save = nullptr;
};


} // namespace kestrel
