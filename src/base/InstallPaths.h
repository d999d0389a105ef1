#pragma once
#include <QString>
#include <QStringList>

namespace kestrel {

/// The version of the program (the project's version, as the build was configured).
QString programVersion();

/// Folders that hold the program's files (report templates, Help.pdf, companions), in
/// the order they are searched: the programs' own folder (the build tree's bin/ or a
/// copied folder), then the data folder of an installed tree (bin/../share/kestrel).
QStringList resourceDirs();

/// The first existing `relative` path in resourceDirs(); "" when there is none.
QString findResource(const QString& relative);

/// The project database a companion program is started on: the value of "--db PATH" or
/// "--db=PATH" among its arguments; "" when none is given (the default database).
QString databaseArgument(const QStringList& arguments);

/// Whether the programs run from an installed tree (their data folder exists beside bin/).
bool runsInstalled();

} // namespace kestrel
