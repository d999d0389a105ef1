// DXF, CASS and Corvid files of the project's coordinate points.
#include "exchange/PointExport.h"

#include <cmath>

#include "base/Messages.h"
#include "db/DataKind.h"
#include "db/ProjectDatabase.h"
#include "exchange/TextExport.h"

namespace kestrel {

namespace {

/// A coordinate text that reads as a finite number, else "0" (a DXF reader needs a
/// number in the coordinate groups).
QString coordinateGroup(const QString& text, double* value)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (ok && std::isfinite(v)) {
        *value = v;
        return text.trimmed();
    }
    *value = 0.0;
    return QStringLiteral("0");
}

/// A DXF value is one line: line breaks inside a text would shift every later group.
QString oneLine(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

QString fixed3(double v) { return QString::number(v, 'f', 3); }

void appendDxfPoint(QString& out, const PointRecord& p)
{
    double e = 0, n = 0, z = 0;
    const QString E = coordinateGroup(p.e, &e);
    const QString N = coordinateGroup(p.n, &n);
    const QString Z = coordinateGroup(p.z, &z);
    out += QStringLiteral("CIRCLE\n8\nMAVO\n10\n") + E + QStringLiteral("\n20\n") + N + QStringLiteral("\n30\n") + Z
         + QStringLiteral("\n40\n0.07\n0\n");
    out += QStringLiteral("CIRCLE\n8\nMAVO\n10\n") + E + QStringLiteral("\n20\n") + N + QStringLiteral("\n30\n") + Z
         + QStringLiteral("\n40\n1\n0\n");
    out += QStringLiteral("TEXT\n8\nMAVO_NO\n10\n") + fixed3(e + 1) + QStringLiteral("\n20\n") + fixed3(n - 1)
         + QStringLiteral("\n30\n") + Z + QStringLiteral("\n40\n1\n1\n ") + oneLine(p.name)
         + QStringLiteral("\n50\n0\n0\n");
    out += QStringLiteral("TEXT\n8\nMAVO_H\n10\n") + fixed3(e + 1) + QStringLiteral("\n20\n") + fixed3(n + 1)
         + QStringLiteral("\n30\n") + Z + QStringLiteral("\n40\n1\n1\n ") + oneLine(p.z)
         + QStringLiteral("\n50\n45\n0\n");
}

} // namespace

bool pointExportAccepts(int kind)
{
    switch (kind) {
    case KIND_COORD: case KIND_VEGA_COORD: case KIND_VEGA_MEAS: case KIND_CARD_MEAS: case KIND_CARD_COORD:
    case KIND_BIRCH_MEAS: case KIND_JUNIPER_COORD: case KIND_ALDER_MEAS: case KIND_ALDER_ROADSTAKE: case KIND_USB:
        return true;
    default:
        return false;
    }
}

QString pointSourceTable(int kind)
{
    return kind == KIND_JUNIPER_COORD ? QStringLiteral("JuniperCoor") : QStringLiteral("CoorEdit");
}

QList<PointRecord> readPoints(ProjectDatabase& db, const QString& table)
{
    QList<PointRecord> points;
    auto rs = db.OpenRecordSet(QStringLiteral("select * from ") + table);
    if (!rs || !rs->IsOpen())
        return points;
    const int id = rs->ColumnIndex(QStringLiteral("ID")), sn = rs->ColumnIndex(QStringLiteral("SN")),
              n = rs->ColumnIndex(QStringLiteral("NCOOR")), e = rs->ColumnIndex(QStringLiteral("ECOOR")),
              z = rs->ColumnIndex(QStringLiteral("ZCOOR")), code = rs->ColumnIndex(QStringLiteral("CODE"));
    for (; !rs->Eof(); rs->MoveNext())
        points << PointRecord{rs->GetCollect(id), rs->GetCollect(sn), rs->GetCollect(n), rs->GetCollect(e),
                              rs->GetCollect(z), rs->GetCollect(code)};
    return points;
}

QString pointFileText(PointFormat format, const QList<PointRecord>& points)
{
    QString out;
    const QLatin1Char c(',');
    switch (format) {
    case PointFormat::Cass:
        for (const PointRecord& p : points)
            out += p.name + c + p.code.trimmed() + c + p.e + c + p.n + c + p.z + QLatin1Char('\n');
        break;
    case PointFormat::Corvid:
        for (const PointRecord& p : points)
            out += p.id + c + p.name + c + p.code.trimmed() + c + p.e + c + p.n + c + p.z + QLatin1Char('\n');
        break;
    case PointFormat::Dxf:
        out.reserve(64 + points.size() * 330);
        out += QStringLiteral("0\nSECTION\n2\nENTITIES\n0\n");
        for (const PointRecord& p : points)
            appendDxfPoint(out, p);
        out += QStringLiteral("ENDSEC\n0\nEOF");
        break;
    }
    return out;
}

QString pointFormatCaption(PointFormat format)
{
    switch (format) {
    case PointFormat::Dxf: return QStringLiteral("保存为DXF文件格式");
    case PointFormat::Cass: return QStringLiteral("保存为CASS文件格式");
    default: return QStringLiteral("保存为Corvid文件格式");
    }
}

QString pointFormatFilter(PointFormat format)
{
    switch (format) {
    case PointFormat::Dxf: return QStringLiteral("DXF Format(*.dxf) (*.dxf)");
    case PointFormat::Cass: return QStringLiteral("CASS Format(*.dat) (*.dat)");
    default: return QStringLiteral("Corvid Format(*.dat) (*.dat)");
    }
}

QString pointFormatSuffix(PointFormat format) { return format == PointFormat::Dxf ? QStringLiteral("dxf") : QStringLiteral("dat"); }

bool exportPoints(ProjectDatabase& db, int kind, PointFormat format, const QString& path, IMessageSink& sink)
{
    if (!pointExportAccepts(kind)) {
        sink.message(QStringLiteral("列表数据不含坐标信息,未能输出!"), IMessageSink::Icon::Warning);
        return false;
    }
    const QList<PointRecord> points = readPoints(db, pointSourceTable(kind));
    if (!writeTextFile(path, pointFileText(format, points), sink))
        return false;
    sink.message(QStringLiteral("数据导出成功！"));
    return true;
}

} // namespace kestrel
