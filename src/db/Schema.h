#pragma once
#include <QList>
#include <QString>
#include <QStringList>

namespace kestrel {

/// One table of the project database: its name and its columns in order.
struct TableDef {
    QString name;
    QStringList columns;
    /// Columns stored as INTEGER; every other column is TEXT NOT NULL DEFAULT ''.
    bool isIntegerColumn(const QString& column) const;
};

/// Every table of the project database in creation order.
const QList<TableDef>& schemaTables();
const TableDef* findTable(const QString& name);
/// The columns of a table in order; empty for a table the schema does not have.
const QStringList& tableColumns(const QString& name);
/// CREATE TABLE statements for the whole schema.
QStringList schemaStatements();

/// Working tables emptied at shut-down, in that order.
const QStringList& workingTables();

} // namespace kestrel
