// Deleting one record from a coordinate table of 100 000 rows: the delete and the
// renumbering of every ID, in one transaction. Each iteration also adds the row back.
#include <benchmark/benchmark.h>

#include "BenchMain.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include "base/Messages.h"
#include "db/DataKind.h"
#include "db/ProjectDatabase.h"
#include "db/RecordEdits.h"

using namespace kestrel;

static void BM_DeleteAndRenumber100k(benchmark::State& state)
{
    QTemporaryDir dir;
    RecordingSink sink;
    ProjectDatabase db(dir.filePath(QStringLiteral("Adjustment.db")), &sink);
    if (!db.Connect()) {
        state.SkipWithError("no database");
        return;
    }
    {
        Transaction tx(db);
        for (int i = 1; i <= 100000; ++i)
            db.InsertRow(QStringLiteral("CoorEdit"), {"ID", "ATTR", "SN", "NCOOR", "ECOOR", "ZCOOR", "CODE"},
                         {i, "Import_Data", QStringLiteral("P%1").arg(i), "3512345.678", "512345.678", "12.345", ""});
        tx.commit();
    }
    for (auto _ : state) {
        state.PauseTiming();
        addRecord(db, sink, KIND_COORD, {}, {"NEW", "1", "2", "3", ""});
        state.ResumeTiming();
        // A full scan for the name, then every ID is written again.
        deleteRecord(db, KIND_COORD, QStringLiteral("P50000"));
        state.PauseTiming();
        db.ExecuteSql(QStringLiteral("update CoorEdit set SN='P50000' where SN='NEW'"));
        state.ResumeTiming();
    }
    if (sink.hasError())
        state.SkipWithError(sink.messages.join(QLatin1Char(' ')).toUtf8().constData());
}
BENCHMARK(BM_DeleteAndRenumber100k)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
