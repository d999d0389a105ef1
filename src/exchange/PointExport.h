#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

#include "plot/PlotModel.h"

namespace kestrel {

class ProjectDatabase;
class IMessageSink;

/// DXF, CASS and Corvid: the three point formats written from the coordinate table.
enum class PointFormat { Dxf, Cass, Corvid };

/// One point as stored: key, name, N, E, Z and code, each as the table holds it.
struct PointRecord {
    QString id, name, n, e, z, code;
};

/// Whether the list of `kind` carries coordinates, so that the three exports run.
bool pointExportAccepts(int kind);
/// "JuniperCoor" for the Juniper coordinate list, else "CoorEdit".
QString pointSourceTable(int kind);
/// The points of the table in the order the query returns them; the first `limit`
/// of them when `limit` is not negative.
QList<PointRecord> readPoints(ProjectDatabase& db, const QString& table, qsizetype limit = -1);

/// The file's bytes: CR LF line ends, the output encoding; *unencodable counts the
/// characters written as "?". A DXF starts with a HEADER that names the version and
/// code page of its text (AC1009 and ANSI_936 for GBK, AC1021 for UTF-8) and draws
/// `lines` (the plot's connected segments) as LINE entities on layer MAVO_LINE after
/// the points; the other formats have no lines.
QByteArray pointFileBytes(PointFormat format, const QList<PointRecord>& points, int* unencodable = nullptr,
                          const QList<PlotSegment>& lines = {});

/// Caption and filter (Qt form) of the save dialog, and the default extension.
QString pointFormatCaption(PointFormat format);
QString pointFormatFilter(PointFormat format);
QString pointFormatSuffix(PointFormat format);

/// The whole export: checks the kind ("列表数据不含坐标信息,未能输出!"), reads the
/// source table, writes the file and shows "数据导出成功！". False when it stopped.
/// `lines` join points of CoorEdit (the plot's table): they go into a DXF of CoorEdit
/// only.
bool exportPoints(ProjectDatabase& db, int kind, PointFormat format, const QString& path, IMessageSink& sink,
                  const QList<PlotSegment>& lines = {});

} // namespace kestrel
