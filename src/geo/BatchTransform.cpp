/*
 * Transforms coordinate points in batch through a Transformer, either from a text file or from the
 * CoorEdit table. Both paths turn their input into coordinate-list rows and pass them to
 * transformCoordinateRows, which changes nothing unless every row succeeds. The results are then
 * written as a coordinate-list file in the given layout and separator, or written back to the
 * table inside one transaction. Failures are reported through the sink, with at most 20 listed.
 */
#include "geo/BatchTransform.h"

#include <QFile>

#include "base/Messages.h"
#include "base/TextCodec.h"
#include "db/DataKind.h"
#include "db/ProjectDatabase.h"
#include "exchange/TextExport.h"
#include "exchange/TextFileImport.h"
#include "geo/Transformer.h"

namespace kestrel::geo {

namespace {

// Positions of the coordinate list.
enum { pName = 2, pN = 3, pE = 4, pZ = 5 };

void reportFailures(const QStringList& errors, IMessageSink& sink)
{
    // With 25 failures, the first 20 are listed and a last line gives the total of 25.
    QStringList shown = errors.mid(0, 20);
    if (errors.size() > shown.size())
        shown << QStringLiteral("……共%1个点失败").arg(errors.size());
    sink.message(QStringLiteral("坐标转换失败，未写入任何数据：\n") + shown.join(QLatin1Char('\n')),
                 IMessageSink::Icon::Error);
}

bool writeList(const QList<QStringList>& rows, const QString& outPath, int layout, int separator, IMessageSink& sink)
{
    ListData list;
    list.kind = KIND_COORD;
    list.columns = listColumns(KIND_COORD);
    list.rows = RowTexts(rows);
    return writeTextFile(outPath, generalExportText(list, layout, separatorText(separator)), sink);
}

} // namespace

bool transformCoordinateRows(Transformer& t, QList<QStringList>* rows, QStringList* errors)
{
    // The work is done on a copy, so *rows is replaced only when no row failed.
    QList<QStringList> out = *rows;
    int line = 0;
    for (QStringList& row : out) {
        ++line;
        // Short rows are padded with empty texts up to position 5, so the at() calls below stay in
        // range; readPoint then receives the empty texts.
        while (row.size() <= pZ)
            row << QString();
        Point3 in, res;
        QString why;
        // A failing row is recorded and skipped, and the loop carries on so that every failure is
        // listed; line numbers count from 1.
        if (!readPoint(t.from(), row.at(pN), row.at(pE), row.at(pZ), &in, &why) || !t.transform(in, &res, &why)) {
            *errors << QStringLiteral("第%1行 点%2：%3").arg(line).arg(row.at(pName), why);
            continue;
        }
        const QStringList texts = writePoint(t.to(), res);
        row[pN] = texts.at(0);
        row[pE] = texts.at(1);
        row[pZ] = texts.at(2);
    }
    // *errors is not cleared on entry, so entries already in it also make this return false.
    if (!errors->isEmpty())
        return false;
    *rows = out;
    return true;
}

bool transformCoordinateFile(Transformer& t, const QString& inPath, const QString& outPath, int layout, int separator,
                             IMessageSink& sink)
{
    QFile f(inPath);
    if (!f.open(QIODevice::ReadOnly)) {
        sink.message(QStringLiteral("Open file failed!"), IMessageSink::Icon::Error);
        return false;
    }
    // The same layout and separator are used for reading here and for writing in writeList.
    QList<QStringList> rows = parseCoordinateList(decodeFileText(f.readAll()), layout, separator).rows.toList();
    QStringList errors;
    if (!transformCoordinateRows(t, &rows, &errors)) {
        reportFailures(errors, sink);
        return false;
    }
    if (!writeList(rows, outPath, layout, separator, sink))
        return false;
    sink.message(QStringLiteral("已转换%1个点").arg(rows.size()));
    return true;
}

bool transformCoordinateTable(Transformer& t, ProjectDatabase& db, const QString& outPath, int layout, int separator,
                              IMessageSink& sink)
{
    // rowid names each row even where two rows share an ID.
    const QList<QStringList> stored = db.SelectTexts(
        QStringLiteral("select rowid as RID, ID, SN, NCOOR, ECOOR, ZCOOR, CODE from CoorEdit order by rowid"),
        {"RID", "ID", "SN", "NCOOR", "ECOOR", "ZCOOR", "CODE"});
    if (!db.LastError().isEmpty())
        return false;
    QList<QStringList> rows;
    rows.reserve(stored.size());
    for (const QStringList& s : stored)
        rows << QStringList{s.at(1), QString(), s.at(2), s.at(3), s.at(4), s.at(5), s.at(6)};
    QStringList errors;
    if (!transformCoordinateRows(t, &rows, &errors)) {
        reportFailures(errors, sink);
        return false;
    }
    if (!outPath.isEmpty()) {
        if (!writeList(rows, outPath, layout, separator, sink))
            return false;
    } else {
        Transaction tr(db);
        if (!tr.active())
            return false;
        // rows and stored share indices, so the rowid at position 0 of stored picks the table row
        // for each transformed row; a failed update returns before commit.
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (!db.ExecuteSql(QStringLiteral("update CoorEdit set NCOOR = ?, ECOOR = ?, ZCOOR = ? where rowid = ?"),
                               {rows.at(i).at(pN), rows.at(i).at(pE), rows.at(i).at(pZ), stored.at(i).at(0).toLongLong()}))
                return false;
        if (!tr.commit())
            return false;
    }
    sink.message(QStringLiteral("已转换%1个点").arg(rows.size()));
    return true;
}

} // namespace kestrel::geo
