#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "cogo/Cogo.h"

namespace kestrel {

class ProjectDatabase;
class IMessageSink;

namespace cogo {

/// The downloaded measurement table a batch forward computation reads.
enum class MeasTable { Dogwood, Birch, Alder }; // GTS/SSS, Birch/Cedar, Alder family

/// The table's name in the project database ("DogwoodMeas", "BirchMeas", "AlderMeas").
QString measTableName(MeasTable t);
/// By command-line kind: "vega-meas", "birch-meas", "alder-meas".
bool measTableByKind(const QString& kind, MeasTable* t);

struct ForwardOptions {
    /// Unit of angles the table does not mark (Birch and Alder rows; GTS/SSS rows name
    /// their unit in AU).
    AngleUnit plainAngles = AngleUnit::Dms;
    /// A station without a backsight: read its horizontal angles as azimuths (the
    /// circle was set to the azimuth in the field) instead of reporting it.
    bool circleOriented = false;
};

struct ForwardPoint {
    QString name;
    QString code;
    QString station;
    double n = 0, e = 0, z = 0;
    bool hasZ = false; ///< false when the station height or the vertical angle is missing
};

struct ForwardResult {
    QList<ForwardPoint> points;
    /// Stations whose side shots were not computed because no orientation was found.
    QStringList unoriented;
    /// Everything else left out, one Chinese sentence each (a station without
    /// coordinates, a shot without a distance).
    QStringList notes;
};

/// The measurement rows of `table`, columns as named in `columns` (the table's own
/// columns; absent ones read as ""). Known points (name → N, E, Z; Z may be NaN) give
/// the coordinates of stations and backsights that the rows name without coordinates;
/// coordinate rows of the table add to them as they come.
struct KnownPoint {
    double n = 0, e = 0, z = 0;
    bool hasZ = false;
};
ForwardResult computeForward(MeasTable table, const QStringList& columns, const QList<QStringList>& rows,
                             QHash<QString, KnownPoint> known, const ForwardOptions& options);

/// The points of CoorEdit by name (a later row of the same name wins).
QHash<QString, KnownPoint> knownPointsFromDatabase(ProjectDatabase& db);

/// Reads `table` and CoorEdit from the database and computes.
ForwardResult forwardFromDatabase(ProjectDatabase& db, MeasTable table, const ForwardOptions& options);

/// Instrument file formats `forward` reads directly: "gts", "sss", "birch", "birch-file",
/// "alder". The file goes through the download parser of its format; the rows are
/// computed as if they stood in the table. False for another format name.
bool forwardFromFile(const QString& format, const QByteArray& bytes, const QHash<QString, KnownPoint>& known,
                     ForwardOptions options, ForwardResult* result);

/// Writes the points into CoorEdit in one transaction: a point whose name is already in
/// the table gets the new coordinates in its row; a new one is added after the largest
/// ID. ATTR is "Postproc_Forward". False (the database's text shown) after an error,
/// with the table unchanged.
bool storeForwardPoints(ProjectDatabase& db, const QList<ForwardPoint>& points, IMessageSink& sink);

/// "测站 S2 缺少定向（无后视），其碎部点未计算" for each unoriented station, then the notes.
QStringList forwardMessages(const ForwardResult& r);

/// The points as CSV: 点名,N,E,Z,代码,测站 (CR LF lines, "%.4f").
QString forwardCsv(const ForwardResult& r);

} // namespace cogo
} // namespace kestrel
