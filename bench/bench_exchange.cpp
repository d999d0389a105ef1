// File exchange with 100 000 points: importing a coordinate file into CoorEdit (and
// building the list the window shows), against the sqlite3 shell's own .import of
// the same file into an empty table and a plain read of the file (the I/O floor); CASS
// and DXF export of the same points.
#include <benchmark/benchmark.h>

#include "BenchMain.h"

#include <fstream>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "base/Messages.h"
#include "db/ProjectDatabase.h"
#include "exchange/ImportRegistry.h"
#include "exchange/PointExport.h"
#include "exchange/TextExport.h"

using namespace kestrel;

namespace {

// Sets both the number of lines written to the file and the item count that every benchmark here
// reports.
constexpr int kPoints = 100000;

// Writes the shared input file once, as "PT<i>,a,b,c,CODE<i % 7>" lines ending in CRLF. For
// example, i = 1 gives "PT1,3512345.691,512345.152,45.610,CODE1".
struct Fixture {
    QTemporaryDir dir;
    QString file;
    Fixture()
    {
        file = dir.filePath(QStringLiteral("points.txt"));
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        QByteArray all;
        // Reserves about 48 bytes a line, so the loop appends without repeated regrowth.
        all.reserve(kPoints * 48);
        for (int i = 1; i <= kPoints; ++i)
            all += QStringLiteral("PT%1,%2,%3,%4,CODE%5\r\n")
                       .arg(i)
                       .arg(3512345.678 + i * 0.013, 0, 'f', 3)
                       .arg(512345.123 + i * 0.029, 0, 'f', 3)
                       .arg(45.6 + (i % 100) * 0.01, 0, 'f', 3)
                       .arg(i % 7)
                       .toLatin1();
        f.write(all);
    }
};

// A function-local static, built on the first call and shared by every benchmark in the process,
// so the file is written only once.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_ImportCoordinateFile(benchmark::State& state)
{
    Fixture& fx = fixture();
    RecordingSink sink;
    // Each benchmark opens its own database file in the shared directory, so imports for one
    // benchmark never land in another's tables.
    ProjectDatabase db(fx.dir.filePath(QStringLiteral("import.db")), &sink);
    db.Connect();
    ImportOptions o;
    o.path = fx.file;
    for (auto _ : state) {
        const ImportOutcome r = runImport(db, o, sink);
        // After each run, the list must hold exactly kPoints rows; anything else marks the run as
        // failed.
        if (!r.ok || r.list.rows.size() != kPoints)
            state.SkipWithError("import failed");
        benchmark::DoNotOptimize(r.list.rows.size());
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_ImportCoordinateFile)->Unit(benchmark::kMillisecond)->Iterations(5);

// What kestrel-cli import does: the import, then its list streamed as CSV.
void BM_ImportCoordinateFileAndPrintList(benchmark::State& state)
{
    Fixture& fx = fixture();
    RecordingSink sink;
    ProjectDatabase db(fx.dir.filePath(QStringLiteral("import-cli.db")), &sink);
    db.Connect();
    ImportOptions o;
    o.path = fx.file;
    for (auto _ : state) {
        // Rows are left in the table rather than loaded into the list, and writeListCsv streams
        // them through a callback that only adds up byte counts. The CSV is therefore produced but
        // not kept. Because of the short-circuit, writeListCsv runs only after a successful
        // import.
        const ImportOutcome r = runImport(db, o, sink, ListRows::LeaveInTable);
        qsizetype bytes = 0;
        if (!r.ok || !writeListCsv(db, r.list.kind, [&bytes](QByteArrayView b) { bytes += b.size(); }))
            state.SkipWithError("import failed");
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_ImportCoordinateFileAndPrintList)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Sqlite3ShellImport(benchmark::State& state)
{
    Fixture& fx = fixture();
    int n = 0;
    for (auto _ : state) {
        // Each iteration uses a new file (shell0.db, shell1.db, …), so every .import goes into an
        // empty table.
        const QString dbPath = fx.dir.filePath(QStringLiteral("shell%1.db").arg(n++));
        QProcess p;
        p.start(QStringLiteral("sqlite3"),
                {dbPath, QStringLiteral("-cmd"), QStringLiteral("create table CoorEdit (SN, NCOOR, ECOOR, ZCOOR, CODE);"),
                 QStringLiteral("-cmd"), QStringLiteral(".mode csv"), QStringLiteral(".import %1 CoorEdit").arg(fx.file)});
        // Waits at most 120 s. A nonzero exit code marks the run as failed.
        p.waitForFinished(120000);
        if (p.exitCode() != 0)
            state.SkipWithError("sqlite3 failed");
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_Sqlite3ShellImport)->Unit(benchmark::kMillisecond)->Iterations(5);

// The I/O floor: a plain read of the same file.
void BM_IfstreamRead(benchmark::State& state)
{
    Fixture& fx = fixture();
    // A 64 KiB buffer, reused across iterations.
    std::vector<char> buffer(1 << 16);
    for (auto _ : state) {
        std::ifstream in(fx.file.toStdString(), std::ios::binary);
        size_t total = 0;
        // The final read stops short and returns false, but gcount() is still positive, so that
        // last partial chunk is counted. The loop ends when gcount() reaches 0.
        while (in.read(buffer.data(), std::streamsize(buffer.size())) || in.gcount() > 0)
            total += size_t(in.gcount());
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_IfstreamRead)->Unit(benchmark::kMillisecond)->Iterations(5);

// Runs `exportOnce(db, out)` on a database holding the fixture's points.
template <typename Fn>
void exportBench(benchmark::State& state, const char* name, Fn exportOnce)
{
    Fixture& fx = fixture();
    RecordingSink sink;
    ProjectDatabase db(fx.dir.filePath(QStringLiteral("export.db")), &sink);
    db.Connect();
    ImportOptions o;
    o.path = fx.file;
    // The points are imported once, outside timing, so the loop measures only the export.
    runImport(db, o, sink);
    const QString out = fx.dir.filePath(QLatin1String(name));
    for (auto _ : state) {
        if (!exportOnce(db, out, sink))
            state.SkipWithError("export failed");
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

// This overload is chosen when the second argument is a PointFormat. It wraps exportPoints for
// that format in the callable that the template takes.
void exportBench(benchmark::State& state, PointFormat format, const char* name)
{
    exportBench(state, name, [format](ProjectDatabase& db, const QString& out, IMessageSink& sink) {
        return exportPoints(db, KIND_COORD, format, out, sink);
    });
}

void BM_ExportCass(benchmark::State& state) { exportBench(state, PointFormat::Cass, "points.dat"); }
void BM_ExportDxf(benchmark::State& state) { exportBench(state, PointFormat::Dxf, "points.dxf"); }
BENCHMARK(BM_ExportCass)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ExportDxf)->Unit(benchmark::kMillisecond)->Iterations(5);

// The general export of the coordinate list: built whole from the loaded list (the
// window's way) against streamed from the database (kestrel-cli export).
void BM_ExportGeneralWhole(benchmark::State& state)
{
    exportBench(state, "general.txt", [](ProjectDatabase& db, const QString& out, IMessageSink& sink) {
        // Builds the whole list in memory and then the whole text before writing it.
        return writeTextFile(out, generalExportText(loadList(db, KIND_COORD), 0, QStringLiteral(",")), sink);
    });
}
void BM_ExportGeneralStreamed(benchmark::State& state)
{
    exportBench(state, "general.txt", [](ProjectDatabase& db, const QString& out, IMessageSink& sink) {
        // Formats one row at a time, using the column count of the coordinate list.
        const ExportLineFn line = generalExportLine(KIND_COORD, int(listColumns(KIND_COORD).size()), 0, QStringLiteral(","));
        return writeListExport(db, KIND_COORD, out, line, sink);
    });
}
BENCHMARK(BM_ExportGeneralWhole)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ExportGeneralStreamed)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

// Runs under the default QCoreApplication.
int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
