/*
 * Describes the project database as a static list of tables, each a name with its columns in
 * order, built once on first use. The CREATE TABLE statements, lookups by name and the list of
 * working tables are all derived from it. Column types follow one rule: ID and every column of
 * COMConfig are INTEGER, and all others are TEXT NOT NULL DEFAULT ''. Lookups compare names
 * case-insensitively and return pointers or references into the static list, valid for the
 * program's life.
 */
#include "db/Schema.h"

namespace kestrel {

namespace {

// Turns Latin-1 literals into a QStringList in the given order.
QStringList cols(std::initializer_list<const char*> names)
{
    QStringList l;
    for (const char* n : names) l << QString::fromLatin1(n);
    return l;
}

QStringList alderMeasColumns()
{
    QStringList l = cols({"ID", "ATTR", "MARK"});
    // AlderMeas thus has ID, ATTR, MARK and then DATA1 to DATA23: 26 columns.
    for (int i = 1; i <= 23; ++i) l << QStringLiteral("DATA%1").arg(i);
    return l;
}

QList<TableDef> buildTables()
{
    // One column list shared by ClosedTraverse and TwoAngleConnectingTraverse; leveling likewise
    // serves two tables.
    const QStringList closedTraverse = cols({"ID", "Station", "ObsAngle", "Correction", "CorrectdeAngle", "Azimuth",
        "SideLength", "XCoordIncrement", "YCoordIncrement", "AdjustedXIncrement", "AdjustedYIncrement", "XCoord", "YCoord"});
    const QStringList leveling = cols({"ID", "Point", "Distance", "Stations", "ObsLvlError", "Adjust", "AdjustedLvlError", "Level"});
    // This order is the creation order that schemaTables and schemaStatements keep.
    return {
        {"CoorEdit", cols({"ID", "ATTR", "SN", "NCOOR", "ECOOR", "ZCOOR", "CODE"})},
        {"CodeEdit", cols({"ID", "ATTR", "SN", "CODE"})},
        {"COMConfig", cols({"ComPort", "BaudRate", "Protocol", "DataBit", "StopBit", "ParityBit"})},
        {"AlderMeas", alderMeasColumns()},
        {"AlderRoadStake", cols({"ID", "ATTR", "DIST", "LABGRAP", "LABX", "LABY", "LABZ", "MEMO"})},
        {"AlderBreakerSur", cols({"ID", "ATTR", "DIST", "WIDTH", "HIGH"})},
        {"AlderSurLine", cols({"ID", "ATTR", "LINETYPE", "STARTDIST", "CIRCUS", "NCOOR", "ECOOR"})},
        {"BirchMeas", cols({"ID", "ATTR", "SN", "NCOOR", "ECOOR", "ZCOOR", "CODE", "PH", "PA", "HD", "IH", "HA", "VA", "SD", "NOTES"})},
        {"DogwoodMeas", cols({"ID", "ATTR", "SN", "VA", "HA", "SAX", "SAY", "AU", "SD", "HD", "HS", "DU", "NCOOR", "ECOOR",
                              "ZCOOR", "SS", "BS", "GR", "PC", "CODE", "PH", "IH"})},
        {"JuniperCoor", cols({"ID", "ATTR", "SN", "ECOOR", "NCOOR", "ZCOOR", "CODE", "STRNO", "STARTPOINT", "ENDPOINT"})},
        {"JuniperCrossSection", cols({"ID", "ATTR", "ZH", "PX", "HEIGHT", "CODE"})},
        {"JuniperHonriCurve", cols({"ID", "ATTR", "STUNNO", "ECOOR", "NCOOR", "LENGTH2", "A1", "A2", "PA", "DIST2", "RA", "ARCLENGTH"})},
        {"JuniperVerCurve", cols({"ID", "ATTR", "STUNNO", "HEIGHT", "LENGTH"})},
        {"QuillMeas", cols({"ID", "ATTR", "SN", "NOTES", "BPOS", "BDIST", "FPOS", "FDIST"})},
        {"WrenMeas", cols({"ID", "ATTR", "DATATYPE", "ROADNAME", "PT", "CODE", "ROADTYPE", "LINEADJYPE", "SH", "SHD", "MEASTIME",
                           "ADDTYPE", "ADDCONTENT", "AVERHD", "ZH", "HS", "STANUM", "DB", "DF", "LHS", "ENDTYPE", "DZ", "NOTE",
                           "LIMABS", "PLAZALIMABS", "HILLLIMABS", "BACKABS", "LEVELGRADE"})},
        {"WrenADJ", cols({"ID", "DATATYPE", "ROADNAME", "PT", "ZH", "AVERHD", "HS"})},
        {"WrenData", cols({"ID", "ATTR", "SN", "CODE", "ZCOOR"})},
        {"OpenTraverse", cols({"ID", "Station", "ObsAngle", "SideLength", "XCoordIncrement", "YCoordIncrement", "Azimuth",
                               "XCoord", "YCoord"})},
        {"ClosedTraverse", closedTraverse},
        {"TwoAngleConnectingTraverse", closedTraverse},
        {"OneAngleConnectingTraverse", cols({"ID", "Station", "Azimuth", "ObsAngle", "SideLength", "XCoordIncrement",
                                             "YCoordIncrement", "AdjustedXIncrement", "AdjustedYIncrement", "XCoord", "YCoord"})},
        {"ClosedLeveling", leveling},
        {"AnnexedLeveling", leveling},
        {"SpurLeveling", cols({"ID", "Point", "Distance", "Stations", "ObsLvlError", "Level"})},
        {"AdjustCommonFields", cols({"ID", "ProjectName", "Grade", "CalcName", "CheckName", "SumLength", "f", "fr", "fx", "fy",
                                     "K", "fb", "fh", "SumAngle", "SumAdjAngle"})},
    };
}

} // namespace

bool TableDef::isIntegerColumn(const QString& column) const
{
    // Example: in COMConfig, BaudRate is INTEGER; in CoorEdit only ID is, and NCOOR is TEXT. The
    // column comparison is case-sensitive.
    return column == QLatin1String("ID") || name == QLatin1String("COMConfig");
}

const QList<TableDef>& schemaTables()
{
    // Function-local static: built on the first call, with initialisation thread-safe under C++11.
    static const QList<TableDef> tables = buildTables();
    return tables;
}

const TableDef* findTable(const QString& name)
{
    // Linear scan returning the first case-insensitive match.
    for (const TableDef& t : schemaTables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

const QStringList& tableColumns(const QString& name)
{
    // A static empty list lets an unknown name still yield a valid reference.
    static const QStringList none;
    const TableDef* t = findTable(name);
    return t ? t->columns : none;
}

QStringList schemaStatements()
{
    QStringList out;
    // Example: CodeEdit gives CREATE TABLE IF NOT EXISTS "CodeEdit" ("ID" INTEGER, "ATTR" TEXT NOT
    // NULL DEFAULT '', ...); IF NOT EXISTS lets the statements run on an existing file without
    // altering its tables.
    for (const TableDef& t : schemaTables()) {
        QStringList defs;
        for (const QString& c : t.columns)
            defs << (t.isIntegerColumn(c) ? QStringLiteral("\"%1\" INTEGER").arg(c)
                                          : QStringLiteral("\"%1\" TEXT NOT NULL DEFAULT ''").arg(c));
        out << QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" (%2)").arg(t.name, defs.join(QLatin1String(", ")));
    }
    return out;
}

const QStringList& workingTables()
{
    // Eleven tables, each present in schemaTables; these are the tables the safety copy checks and
    // restores.
    static const QStringList tables = cols({"CoorEdit", "CodeEdit", "AlderBreakerSur", "AlderRoadStake", "AlderSurLine",
        "JuniperCoor", "JuniperCrossSection", "JuniperHonriCurve", "JuniperVerCurve", "QuillMeas", "WrenData"});
    return tables;
}

} // namespace kestrel
