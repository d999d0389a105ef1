// Speed of the adjustment on long grids: a connecting traverse and a level line
// with thousands of rows (the old fixed work lists stopped at 1000 angles and
// 2000 legs), the grid's CSV round trip and writing the report tables.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <cmath>

#include "adjust/AdjustCalc.h"
#include "adjust/AdjustGrid.h"
#include "adjust/AdjustReport.h"
#include "db/ProjectDatabase.h"

using namespace kestrel;

namespace {

// Builds a grid of sides + 3 rows in which the first two and last two rows carry fixed values in
// columns 11 and 12. Column 2 is filled on rows 1 to n - 2 and column 6 on rows 1 to n - 3. For
// sides = 100: n = 103, rows 0, 1, 101 and 102 get 0/-100, 0/0, 0/10000 and 0/10100, with 101
// entries in column 2 and 100 in column 6.
AdjustGrid traverse(int sides)
{
    // A zigzag of 100 m sides between known points, every angle a little off.
    AdjustGrid g(ADJ_TWO_ANGLE);
    const int n = sides + 3;
    for (int i = 0; i < n; ++i) g.appendPlainRow();
    g.setText(0, 11, QStringLiteral("0")); g.setText(0, 12, QStringLiteral("-100"));
    g.setText(1, 11, QStringLiteral("0")); g.setText(1, 12, QStringLiteral("0"));
    g.setText(n - 2, 11, QStringLiteral("0")); g.setText(n - 2, 12, QString::number(sides * 100));
    g.setText(n - 1, 11, QStringLiteral("0")); g.setText(n - 1, 12, QString::number(sides * 100 + 100));
    // Every row whose index is a multiple of 3 gets the other value, so the error does not cancel
    // out evenly along the line.
    for (int i = 1; i <= n - 2; ++i) g.setText(i, 2, i % 3 == 0 ? QStringLiteral("180.0003") : QStringLiteral("179.5958"));
    for (int i = 1; i <= n - 3; ++i) g.setText(i, 6, QStringLiteral("100.003"));
    return g;
}

// Gives legs + 1 rows with leg data on the first legs rows, and fixed values in column 7 on only
// the first and last rows.
AdjustGrid levelLine(int legs)
{
    AdjustGrid g(ADJ_LEVEL_ANNEXED);
    for (int i = 0; i <= legs; ++i) g.appendPlainRow();
    for (int i = 0; i < legs; ++i) {
        // Column 2 runs from 50 to 149. The multiplier 37 spreads the values so neighbouring legs
        // differ.
        g.setText(i, 2, QString::number(50 + (i * 37) % 100));
        g.setText(i, 3, QStringLiteral("2"));
        // Spreads values over -1.0000 to 1.0000 in thousandths. For example, i = 0 gives -1.0000
        // and i = 1 gives (1916 - 1000) / 1000 = 0.9160.
        g.setText(i, 4, QString::number(((i * 7919) % 2001 - 1000) / 1000.0, 'f', 4));
    }
    g.setText(0, 7, QStringLiteral("100.000"));
    g.setText(legs, 7, QStringLiteral("100.500"));
    return g;
}

// Discards messages and answers every question with true, so any prompt raised during a run goes
// ahead as confirmed and never blocks the loop.
class NullSink : public IMessageSink {
public:
    void message(const QString&, Icon) override {}
    bool question(const QString&) override { return true; }
};

void BM_ConnectingTraverse(benchmark::State& state)
{
    const AdjustGrid input = traverse(int(state.range(0)));
    NullSink sink;
    for (auto _ : state) {
        // Each iteration adjusts its own copy, so input stays as built and every run starts from
        // the same grid.
        AdjustGrid g = input;
        AdjustFields f;
        benchmark::DoNotOptimize(calculateAdjustment(g, AdjustOptions{}, f, sink));
    }
    // Counts one item per side, so items/s can be compared across the 100, 1000 and 10000
    // arguments.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ConnectingTraverse)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_AnnexedLeveling(benchmark::State& state)
{
    const AdjustGrid input = levelLine(int(state.range(0)));
    NullSink sink;
    for (auto _ : state) {
        AdjustGrid g = input;
        AdjustFields f;
        benchmark::DoNotOptimize(calculateAdjustment(g, AdjustOptions{}, f, sink));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AnnexedLeveling)->Arg(100)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_GridCsvRoundTrip(benchmark::State& state)
{
    AdjustGrid g = traverse(int(state.range(0)));
    NullSink sink;
    AdjustFields f;
    // Adjusts once before timing, so the loop times only toCsv and loadCsv.
    calculateAdjustment(g, AdjustOptions{}, f, sink);
    for (auto _ : state) {
        // A fresh grid each iteration, so a load never lands on rows from an earlier one.
        AdjustGrid back(ADJ_TWO_ANGLE);
        benchmark::DoNotOptimize(back.loadCsv(g.toCsv()));
    }
}
BENCHMARK(BM_GridCsvRoundTrip)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ReportTables(benchmark::State& state)
{
    // The database lives in a temporary directory and is removed with it when the benchmark
    // returns.
    QTemporaryDir dir;
    NullSink sink;
    ProjectDatabase db(dir.filePath(QStringLiteral("bench.db")), &sink);
    db.Connect();
    AdjustGrid g = traverse(int(state.range(0)));
    AdjustFields f;
    calculateAdjustment(g, AdjustOptions{}, f, sink);
    for (auto _ : state)
        benchmark::DoNotOptimize(writeReportTables(db, g, f, ReportNames{}));
}
BENCHMARK(BM_ReportTables)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
