// Level data at field scale: converting and storing a 50 000-line Wren/Sparrow download,
// and writing the field book of 5 000 stations.
#include <benchmark/benchmark.h>

#include "BenchMain.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include "base/Messages.h"
#include "db/DataKind.h"
#include "db/ProjectDatabase.h"
#include "level/FieldBook.h"
#include "level/WrenRecord.h"
#include "level/WrenStore.h"

using namespace kestrel;

namespace {

// Makes a 22-character field: the type padded to 2, the value right-justified to 16, then "m" and
// three spaces. For example, block("Z", 100.0, 5) gives "Z ", seven spaces, "100.00000" and then
// "m   ".
QByteArray block(const char* type, double value, int decimals)
{
    return QByteArray(type).leftJustified(2) + QByteArray::number(value, 'f', decimals).rightJustified(16) + "m   ";
}

QByteArray line(const QByteArray& ident, const QByteArray& b1, const QByteArray& b2, const QByteArray& b3)
{
    // Joins the identifier and three fields with '|' and ends the line with "|\n".
    return "For M5|Adr     1|" + ident + '|' + b1 + '|' + b2 + '|' + b3 + "|\n";
}

/// A level download of one BFFB line with `stations` stations: five lines a station
/// (four readings and the elevation).
QByteArray levelText(int stations)
{
    // Has the same width as a block, so empty fields keep every line the same length.
    const QByteArray blank(22, ' ');
    QByteArray t = line("TO  Start-Line       BFFB+    1", blank, blank, blank);
    double z = 100.0;
    t += line("KD1 P0                        1", blank, blank, block("Z", z, 5));
    for (int s = 0; s < stations; ++s) {
        // Station numbers are left-justified to 7 characters, so both identifiers have a fixed
        // width.
        const QByteArray back = "KD1 P" + QByteArray::number(s).leftJustified(7) + "      12:00:001   1";
        const QByteArray fore = "KD1 P" + QByteArray::number(s + 1).leftJustified(7) + "      12:00:001   1";
        // The back reading cycles 1.20 to 1.26 with s % 7, and the fore reading cycles 1.10 to
        // 1.14 with s % 5.
        const double b = 1.2 + (s % 7) * 0.01, f = 1.1 + (s % 5) * 0.01;
        t += line(back, block("Rb", b, 5), block("HD", 20.0, 3), blank);
        t += line(fore, block("Rf", f, 5), block("HD", 21.0, 3), blank);
        // The second pair differs by 0.0001 and comes in fore-then-back order, which gives the
        // back, fore, fore, back sequence of a BFFB line.
        t += line(fore, block("Rf", f + 0.0001, 5), block("HD", 21.0, 3), blank);
        t += line(back, block("Rb", b + 0.0001, 5), block("HD", 20.0, 3), blank);
        // Elevation carries forward as back minus fore. For example, at s = 0, z goes from 100.0
        // to 100.1.
        z += b - f;
        t += line("KD1 P" + QByteArray::number(s + 1).leftJustified(7) + "                   1", blank, blank,
                  block("Z", z, 5));
    }
    t += line("TO  End-Line                      1", blank, blank, blank);
    // The text ends with a single 0x04 byte after the end line.
    return t + '\x04';
}

void BM_ConvertWren(benchmark::State& state)
{
    const QByteArray text = levelText(10000); // 50 003 lines
    for (auto _ : state)
        benchmark::DoNotOptimize(ConvertWrenText(cleanWrenReceived(text)));
    // Counts newline bytes, so the counter reports the lines actually generated.
    state.counters["lines"] = double(text.count('\n'));
}
BENCHMARK(BM_ConvertWren)->Unit(benchmark::kMillisecond);

void BM_ConvertAndStoreWren(benchmark::State& state)
{
    QTemporaryDir dir;
    RecordingSink sink;
    ProjectDatabase db(dir.filePath("bench.db"), &sink);
    db.Connect();
    const QByteArray text = levelText(10000);
    // Each iteration parses and stores into the same database.
    for (auto _ : state)
        ParseWrenReceived(db, text);
    state.counters["lines"] = double(text.count('\n'));
}
BENCHMARK(BM_ConvertAndStoreWren)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FieldBook(benchmark::State& state)
{
    QTemporaryDir dir;
    RecordingSink sink;
    ProjectDatabase db(dir.filePath("bench.db"), &sink);
    db.Connect();
    // Converts and stores 5 000 stations once and loads the list once, so the loop times only
    // ExportFieldBook writing to the same path.
    ParseWrenReceived(db, levelText(5000));
    const ListData list = loadList(db, KIND_WREN_MEAS);
    for (auto _ : state)
        ExportFieldBook(list, dir.filePath("book.xlsx"), sink);
    state.counters["stations"] = 5000;
}
BENCHMARK(BM_FieldBook)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
