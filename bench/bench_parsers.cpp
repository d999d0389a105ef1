// Parse and store of large total-station downloads: 100 000 Lyra measurement records,
// a 10 MB GTS measurement download (blocks of 136 bytes), 100 000 Birch/Cedar records
// and an SSS job of 100 000 records.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "BenchMain.h"

#include "base/Messages.h"
#include "comm/AlderParser.h"
#include "comm/DownloadTable.h"
#include "comm/GtsParser.h"
#include "comm/RecordStore.h"
#include "db/DataKind.h"
#include "db/ProjectDatabase.h"

using namespace kestrel;

namespace {

// Cycles through four record types by i % 4. Putting the index in each name keeps every name
// distinct.
QByteArray alderText(int records)
{
    QByteArray t;
    t.reserve(records * 80);
    for (int i = 0; i < records; ++i) {
        switch (i % 4) {
        case 0: t += "A,STN" + QByteArray::number(i) + ",3512345.678,512345.678,50.123,1.550,1,\r\n"; break;
        case 1: t += "B,BS" + QByteArray::number(i) + ",0,3512400.000,512400.000,51.000,1,2,\r\n"; break;
        case 2:
            t += "F,P" + QByteArray::number(i) + ",90.1234,45.3015,1.500,123.456,123.400,2.100,3512450.123,512450.456,"
                 "52.789,1,19,0,0,0,0,0,0,TREE,\r\n";
            break;
        default: t += "J,S" + QByteArray::number(i) + ",1.000,2.000,3.000,4.000,5.000,\r\n"; break;
        }
    }
    return t;
}

// Each 136-byte block holds 128 payload bytes plus 8 framing bytes: 0x02 before the payload, then
// "0123", 0x03 and CRLF. For 10 MiB, 10485760 / 136 = 77101 blocks, giving 9868928 payload bytes
// and 10485736 bytes out.
QByteArray gtsDownload(qsizetype bytes)
{
    QByteArray payload;
    payload.reserve(bytes);
    // Appends whole records until the payload reaches at least the block total.
    for (int i = 0; payload.size() < bytes / 136 * 128; ++i) {
        const QByteArray name = "P" + QByteArray::number(i);
        switch (i % 3) {
        case 0:
            payload += "_+" + name + "_ ?00123456m0901234+0450000D00100000t99012-30   *WALL_,1.200";
            break;
        case 1:
            payload += "_+" + name + "_ R00200000m0850000-0100203d+00012345x77000000   *_,1.300";
            break;
        default:
            payload += "_+" + name + "_ [/+000012345678-000000001000+000000500000m+12345678Dabc*K1_,1.500";
            break;
        }
    }
    // Cuts the last record, so the payload is an exact multiple of 128 and records can run across
    // block boundaries.
    payload.resize(bytes / 136 * 128);
    QByteArray out;
    out.reserve(bytes);
    // Takes 128 bytes at a time. The resize above guarantees that the last slice is full.
    for (qsizetype i = 0; i < payload.size(); i += 128)
        out += '\x02' + payload.mid(i, 128) + "0123\x03\r\n";
    return out;
}

// Birch/Cedar download records: points, stations, angles and distances.
QByteArray birchText(int records)
{
    QByteArray t;
    t.reserve(records * 50);
    for (int i = 0; i < records; ++i) {
        const QByteArray n = QByteArray::number(i);
        switch (i % 4) {
        case 0: t += "C,STN" + n + ",PT,3512345.678,512345.678,50.123,01.550,\r\n"; break;
        case 1: t += "B,P" + n + ",TREE,3512400.000,512400.000,51.000,001.600,\r\n"; break;
        case 2: t += "D,P" + n + ",C5,90.0000,180.0000,1.500 ,\r\n"; break;
        default: t += "E,P" + n + ",C7,89.5959,12.3456,1.700,0045.678,\r\n"; break;
        }
    }
    return t;
}

// An SSS job: a station, then pairs of a sighting line and its observation line.
QByteArray sssText(int records)
{
    // Four header lines come first. The loop starts at 1 and adds records - 1 two-line records,
    // cycling by i % 3.
    QByteArray t = "JOB     BENCH\r\nUNITS   M,d\r\nSTN     S1,01.500,BASE\r\nXYZ     1000.000,2000.000,50.000,\r\n";
    t.reserve(records * 50);
    for (int i = 1; i < records; ++i) {
        const QByteArray n = QByteArray::number(i);
        switch (i % 3) {
        case 0: t += "SS      P" + n + ",1.700,TREE\r\nSD      45.3015,87.3015,123.456,\r\n"; break;
        case 1: t += "SS      P" + n + ",1.800,\r\nHD      90.0000,45.0000,100.000,\r\n"; break;
        default: t += "BS      B" + n + ",1.600,\r\nHV      0.0000,90.0000,\r\n"; break;
        }
    }
    return t;
}

// All iterations store into one database. Bytes processed is the input size times the number of
// iterations, so the report gives the throughput of the received text.
void parseAndStore(benchmark::State& state, int kind, int category, const QByteArray& received)
{
    QTemporaryDir dir;
    RecordingSink sink;
    ProjectDatabase db(dir.filePath(QStringLiteral("bench.db")), &sink);
    db.Connect();
    for (auto _ : state) {
        if (!storeDownload(db, kind, category, received, sink))
            state.SkipWithError("store failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * received.size());
}

void BM_AlderMeas100k_ParseAndStore(benchmark::State& state)
{
    parseAndStore(state, KIND_ALDER_MEAS, 0, alderText(100000));
}

void BM_AlderMeas100k_StoreIntoEmptyTables(benchmark::State& state)
{
    ParsedRows rows;
    // Parses once, outside the loop, so every iteration stores the same rows.
    parseDownload(KIND_ALDER_MEAS, 0, alderText(100000), &rows);
    for (auto _ : state) {
        // Timing is paused while each iteration makes a new directory and database, so
        // storeParsedRows always starts on empty tables and only the store is timed.
        state.PauseTiming();
        QTemporaryDir dir;
        RecordingSink sink;
        ProjectDatabase db(dir.filePath(QStringLiteral("bench.db")), &sink);
        db.Connect();
        state.ResumeTiming();
        storeParsedRows(db, rows, sink);
    }
}

void BM_AlderMeas100k_ParseOnly(benchmark::State& state)
{
    const QByteArray text = alderText(100000);
    for (auto _ : state) {
        ParsedRows rows;
        parseDownload(KIND_ALDER_MEAS, 0, text, &rows);
        benchmark::DoNotOptimize(rows);
    }
}

void BM_GtsMeas10MB_ParseAndStore(benchmark::State& state)
{
    // Both this benchmark and the SSS one pass the same kind; only the category argument differs
    // (0 here, 3 there).
    parseAndStore(state, KIND_VEGA_MEAS, 0, gtsDownload(10 * 1024 * 1024));
}

void BM_GtsMeas10MB_ParseOnly(benchmark::State& state)
{
    const QByteArray received = gtsDownload(10 * 1024 * 1024);
    for (auto _ : state) {
        // Calls the GTS parser directly, without the store, to compare against the parse-and-store
        // benchmark above.
        ParsedRows rows = ParseGtsMeas(received);
        benchmark::DoNotOptimize(rows);
    }
}

void BM_BirchMeas100k_ParseAndStore(benchmark::State& state)
{
    parseAndStore(state, KIND_BIRCH_MEAS, 0, birchText(100000));
}

void BM_SssMeas100k_ParseAndStore(benchmark::State& state)
{
    parseAndStore(state, KIND_VEGA_MEAS, 3, sssText(100000));
}

} // namespace

BENCHMARK(BM_AlderMeas100k_ParseAndStore)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AlderMeas100k_StoreIntoEmptyTables)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AlderMeas100k_ParseOnly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GtsMeas10MB_ParseAndStore)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GtsMeas10MB_ParseOnly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BirchMeas100k_ParseAndStore)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SssMeas100k_ParseAndStore)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
