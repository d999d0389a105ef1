/*
 * Fills a leveling grid from measurements stored in the project database. levelImportEntries lists
 * one entry per distinct road of WrenADJ plus a fixed Quill entry, and importLeveling routes the
 * chosen text back to the matching reader by its prefix. Both readers append rows one at a time,
 * write point names and segment values into fixed columns, and highlight the filled cells; the
 * height column is 5 for the spur kind and 7 for the others.
 */
#include "adjust/LevelImport.h"

#include <cstdio>

#include "adjust/AngleCalc.h"

namespace kestrel {

namespace {
const QString kWrenPrefix = QStringLiteral("Wren 线路:");
}

QStringList levelImportEntries(ProjectDatabase& db)
{
    QStringList out;
    // Quill is listed even when this query fails or finds no road.
    auto rs = db.OpenRecordSet(QStringLiteral("select distinct(ROADNAME) from WrenADJ"));
    for (; rs && !rs->Eof(); rs->MoveNext())
        out << kWrenPrefix + rs->GetCollect(0);
    out << QStringLiteral("Quill");
    return out;
}

namespace {

/// The leveling rows of the road `name` stored from the Wren level: one row per
/// height or benchmark point, the distance, one station and the height difference
/// on the row before; a benchmark's height in its row.
bool importWrenRoad(ProjectDatabase& db, AdjustGrid& grid, const QString& name, int heightCol)
{
    const int kind = grid.kind();
    auto rs = db.OpenRecordSet(QStringLiteral("select * from WrenADJ where ROADNAME=?"), {name});
    if (!rs || !rs->IsOpen())
        return false;
    // r counts the appended rows; lastType and lastZh hold the type and ZH of the last record
    // read, whatever its type, for the step after the loop.
    int r = 0;
    QString lastType, lastZh;
    for (; !rs->Eof(); rs->MoveNext()) {
        const QString type = rs->GetCollect(QStringLiteral("DATATYPE")).trimmed();
        lastType = type;
        lastZh = rs->GetCollect(QStringLiteral("ZH")).trimmed();
        // Only height and benchmark records make rows, but the records skipped here have already
        // updated lastType and lastZh.
        if (type != QStringLiteral("高程") && type != QStringLiteral("基准点"))
            continue;
        const QString pt = rs->GetCollect(QStringLiteral("PT")).trimmed();
        grid.appendPlainRow();
        grid.setText(r, 1, pt);
        grid.setHighlighted(r, 1, true);
        // Each new point closes the segment from the previous one, so AVERHD, a station count of 1
        // and HS go into columns 2, 3 and 4 of the previous row; the first point has no segment to
        // fill.
        if (r > 0) {
            grid.setText(r - 1, 2, rs->GetCollect(QStringLiteral("AVERHD")).trimmed());
            grid.setText(r - 1, 3, QStringLiteral("1"));
            grid.setText(r - 1, 4, rs->GetCollect(QStringLiteral("HS")).trimmed());
            for (int c = 2; c <= 4; ++c)
                grid.setHighlighted(r - 1, c, true);
        }
        // A benchmark row gets its known height from the ZH of its own record.
        if (type == QStringLiteral("基准点"))
            grid.setText(r, heightCol, lastZh);
        grid.setHighlighted(0, heightCol, true);
        ++r;
    }
    // For the kinds with a closing height, when the road's final record is of type 线路高差 its ZH
    // becomes the last row's height; that cell is highlighted either way.
    if (kind != ADJ_LEVEL_SPUR && r > 0) {
        if (lastType == QStringLiteral("线路高差"))
            grid.setText(r - 1, 7, lastZh);
        grid.setHighlighted(r - 1, 7, true);
    }
    return true;
}

/// One leveling row per stored Quill measurement: back plus fore distance, one
/// station and back minus fore reading.
bool importQuillMeasurements(ProjectDatabase& db, AdjustGrid& grid, int heightCol)
{
    const int kind = grid.kind();
    auto rs = db.OpenRecordSet(QStringLiteral("select * from QuillMeas"));
    if (!rs || !rs->IsOpen())
        return false;
    int r = 0;
    for (; !rs->Eof(); rs->MoveNext()) {
        // The level's readings are combined in single precision.
        const float bpos = float(cellNumber(rs->GetCollect(QStringLiteral("BPOS"))));
        const float bdist = float(cellNumber(rs->GetCollect(QStringLiteral("BDIST"))));
        const float fpos = float(cellNumber(rs->GetCollect(QStringLiteral("FPOS"))));
        const float fdist = float(cellNumber(rs->GetCollect(QStringLiteral("FDIST"))));
        // Distance is back plus fore distance and the height difference is back minus fore
        // reading, each computed in float and then printed with four decimals.
        const float dist = bdist + fdist;
        const float dh = bpos - fpos;
        grid.appendPlainRow();
        grid.setText(r, 1, rs->GetCollect(QStringLiteral("SN")));
        grid.setText(r, 2, QString::asprintf("%.4f", double(dist)));
        grid.setText(r, 3, QStringLiteral("1"));
        grid.setText(r, 4, QString::asprintf("%.4f", double(dh)));
        // Column 5 is cleared in every imported row.
        grid.setText(r, 5, QString());
        grid.setHighlighted(r, 1, true);
        for (int c = 2; c <= 4; ++c)
            grid.setHighlighted(r - 1, c, true);
        grid.setHighlighted(0, heightCol, true);
        ++r;
    }
    if (kind != ADJ_LEVEL_SPUR && r > 0)
        grid.setHighlighted(r - 1, 7, true);
    return true;
}

} // namespace

bool importLeveling(ProjectDatabase& db, AdjustGrid& grid, const QString& chosen)
{
    // The grid is cleared even for a kind that is not leveling, which then returns true with no
    // rows.
    grid.clearRows();
    const int kind = grid.kind();
    if (!isLevelingKind(kind))
        return true;
    const int heightCol = kind == ADJ_LEVEL_SPUR ? 5 : 7;
    const QString entry = chosen.trimmed();
    // An entry starting with Wren but lacking the full prefix drops only its first four
    // characters; an entry matching neither reader imports nothing and succeeds.
    if (entry.startsWith(QLatin1String("Wren")))
        return importWrenRoad(db, grid, entry.startsWith(kWrenPrefix) ? entry.mid(kWrenPrefix.size()) : entry.mid(4),
                              heightCol);
    if (entry.startsWith(QLatin1String("Quill")))
        return importQuillMeasurements(db, grid, heightCol);
    return true;
}

} // namespace kestrel
