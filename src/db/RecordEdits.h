#pragma once
#include <QList>
#include <QString>
#include <QStringList>

namespace kestrel {

class ProjectDatabase;
class IMessageSink;

/// How the rows of an editable table are identified: by point name or by `ID`.
enum class EditKey { Name, Id };

/// One field of a record editor: its label and the column it feeds.
struct EditorField {
    QString column;
    QString label;
    /// Read as a number and stored with three decimals (the coordinate table's N, E, Z).
    bool fixed3 = false;
};

/// An editable table: the data kind that shows it, its editor dialog and fields in
/// dialog order. For the `ID`-keyed tables the first field is "序号：" (`ID`).
struct EditorTable {
    int kind = -1;
    QString table;
    EditKey key = EditKey::Name;
    int dialogId = 0;
    QString dialogTitle;
    QString addTitle;  ///< title when adding ("" keeps the dialog title)
    QString editTitle; ///< title when editing ("" keeps the dialog title)
    QList<EditorField> fields;
    /// The ATTR of a row added by hand.
    QString manualAttr = QStringLiteral("Manual_Input_Data");
};

/// The editor of the kind; nullptr for kinds that have none.
const EditorTable* editorTable(int kind);

/// Horizontal-curve elements: "START", "PT", "STRAIGHT", "ARC", "SPIRAL".
QStringList curveElementKinds();
/// The fields of an element kind in dialog order (empty for an unknown kind).
QList<EditorField> curveElementFields(const QString& elementKind);
/// The radio-button text of the add dialog ("起始点" ...) and the heading suffix of the
/// edit dialog ("(起始点)" ...).
QString curveElementButton(const QString& elementKind);
QString curveElementHeading(const QString& elementKind);
/// The element kind of a stored row's ATTR ("Manual_JuniperHonriCurve_ARC" -> "ARC").
QString curveElementOfAttr(const QString& attr);
QString curveAttrPrefix();

/// Values of the editor fields (dialog order) from a row of the main list of the kind.
/// Fields are matched to list columns by column name; `ID` is list column 0.
QStringList editorValuesFromListRow(int kind, const QStringList& row, const QList<EditorField>& fields);

/// The key text that deletion uses for a list row: list column 0 (`ID`) for the
/// `ID`-keyed tables, list column 2 (the name) for the others.
QString deleteKeyOfListRow(int kind, const QStringList& row);
QString deleteQuestion(const QString& key);
QString deleteAllQuestion();

/// Outcome of a save: refused by a check (message shown, nothing written), failed in the
/// database (message shown, nothing written), or saved.
enum class SaveResult { Saved, Refused, Failed };

/// Adds one row: name checks for the name-keyed tables, the next `ID` (row count + 1),
/// ATTR, and the field values; the coordinate N, E, Z as "%.3f". `fields` and `values`
/// are in dialog order; for the `ID`-keyed tables a leading `ID` field is ignored.
/// Empty `fields` means the table's own fields. One transaction.
SaveResult addRecord(ProjectDatabase& db, IMessageSink& sink, int kind, const QList<EditorField>& fields,
                     const QStringList& values, const QString& attr = QString());
/// Updates the row whose key is the key field's value (the name, or the `ID` field);
/// the key itself is not changed. A key that matches no row is reported and nothing is
/// written. One transaction.
SaveResult updateRecord(ProjectDatabase& db, IMessageSink& sink, int kind, const QList<EditorField>& fields,
                        const QStringList& values);

/// Deletes the rows with the key and renumbers `ID` 1..n in table order; one transaction.
/// Returns false when the database failed (nothing changed).
bool deleteRecord(ProjectDatabase& db, int kind, const QString& key);
/// Empties the kind's table.
bool deleteAllRecords(ProjectDatabase& db, int kind);
/// Renumbers `ID` 1..n in table order (part of the caller's transaction).
bool renumberIds(ProjectDatabase& db, const QString& table);

/// Completes a vertical curve: LENGTH "0.000" in the first and the last row. Shows
/// "目前没有竖曲线数据，请添加后操作" and returns false when the table is empty.
bool completeVerticalCurve(ProjectDatabase& db, IMessageSink& sink);

/// A coordinate typed into the coordinate editor, read in double precision and
/// formatted "%.3f"; false when the text is not a finite number.
bool formatCoordinate(const QString& text, QString* out);

} // namespace kestrel
