// Filling the main list from a CoorEdit of 100 000 rows (the rows alone, and the list's
// model as the window fills it), the CSV list export of it, and the same CSV streamed
// from the database as kestrel-cli list writes it.
// The process's peak resident memory is reported as a counter (MB).
#include <benchmark/benchmark.h>

#include "BenchMain.h"
#include <sys/resource.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "db/DataKind.h"
#include "db/ProjectDatabase.h"
#include "views/ListModel.h"

using namespace kestrel;

namespace {

constexpr int kRows = 100000;

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<ProjectDatabase> db;
    Fixture()
    {
        db = std::make_unique<ProjectDatabase>(dir.filePath(QStringLiteral("bench.db")));
        db->Connect();
        Transaction t(*db);
        const QStringList cols = {"ID", "ATTR", "SN", "NCOOR", "ECOOR", "ZCOOR", "CODE"};
        for (int i = 1; i <= kRows; ++i)
            db->InsertRow(QStringLiteral("CoorEdit"), cols,
                          {i, QStringLiteral("Import_Data"), QStringLiteral("P%1").arg(i),
                           QString::asprintf("%.3f", 3512345.678 + i * 0.731), QString::asprintf("%.3f", 500123.456 + i * 1.37),
                           QString::asprintf("%.3f", 12.5 + (i % 100) * 0.01), QStringLiteral("TREE")});
        t.commit();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

double peakRssMb()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss / 1024.0;
}

void BM_FillCoorEdit100k(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        ListData l = loadList(*f.db, KIND_COORD);
        if (l.rows.size() != kRows)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(l);
    }
    state.counters["rows"] = kRows;
    state.counters["peak_rss_MB"] = peakRssMb();
}
BENCHMARK(BM_FillCoorEdit100k)->Unit(benchmark::kMillisecond);

// What the window does when the list shows the table: the model takes the rows, then
// the view asks for the cells of one screenful (40 rows).
void BM_ListModelFill100k(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        ListModel model;
        model.setColumns(KIND_COORD);
        model.appendRows(fillRows(*f.db, KIND_COORD));
        qsizetype chars = 0;
        for (int r = 0; r < 40; ++r)
            for (int c = 0; c < model.columnCount(); ++c)
                chars += model.data(model.index(r, c), Qt::DisplayRole).toString().size();
        if (model.rowCount() != kRows)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(chars);
    }
    state.counters["peak_rss_MB"] = peakRssMb();
}
BENCHMARK(BM_ListModelFill100k)->Unit(benchmark::kMillisecond);

// Every cell of a filled model read once (what a walk over the whole list costs).
void BM_ListModelReadAll100k(benchmark::State& state)
{
    Fixture& f = fixture();
    ListModel model;
    model.setColumns(KIND_COORD);
    model.appendRows(fillRows(*f.db, KIND_COORD));
    for (auto _ : state) {
        qsizetype chars = 0;
        for (int r = 0; r < model.rowCount(); ++r)
            for (int c = 0; c < model.columnCount(); ++c)
                chars += model.data(model.index(r, c), Qt::DisplayRole).toString().size();
        benchmark::DoNotOptimize(chars);
    }
    state.counters["peak_rss_MB"] = peakRssMb();
}
BENCHMARK(BM_ListModelReadAll100k)->Unit(benchmark::kMillisecond);

void BM_ListToCsv100k(benchmark::State& state)
{
    Fixture& f = fixture();
    const ListData l = loadList(*f.db, KIND_COORD);
    for (auto _ : state) {
        QString csv = listToCsv(l);
        benchmark::DoNotOptimize(csv);
    }
    state.counters["peak_rss_MB"] = peakRssMb();
}
BENCHMARK(BM_ListToCsv100k)->Unit(benchmark::kMillisecond);

// What kestrel-cli list prints: the rows streamed from the statement to CSV bytes.
void BM_ListCsvStreamed100k(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        qsizetype bytes = 0;
        writeListCsv(*f.db, KIND_COORD, [&bytes](QByteArrayView b) { bytes += b.size(); });
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["peak_rss_MB"] = peakRssMb();
}
BENCHMARK(BM_ListCsvStreamed100k)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
