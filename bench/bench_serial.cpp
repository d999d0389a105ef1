// Serial receive over a pseudo-terminal: a 1 MB transfer paced at 115200 baud (the
// simulator sends at 10 bits a character, 11 520 bytes/s) is to be received whole at
// line rate, and the receive loop is to cost little CPU while it waits.
//   bench_serial --benchmark_filter=Paced    (about 90 s)
//   bench_serial --benchmark_filter=Idle
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

#include "../tests/sim/InstrumentSim.h"
#include "comm/ComConfig.h"
#include "comm/Conversations.h"
#include "comm/SerialPort.h"
#include "db/DataKind.h"

using namespace kestrel;

namespace {

// Returns the CPU time of the calling thread only, in seconds, so other threads in the process
// don't count.
double threadCpuSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Repeats numbered lines and cuts them to size. Any 0x04 byte is turned into a space and one 0x04
// is appended, so the terminator occurs exactly once and size + 1 bytes are sent.
std::string payload(size_t size)
{
    std::string s;
    s.reserve(size + 1);
    int n = 0;
    while (s.size() < size) {
        char line[64];
        std::snprintf(line, sizeof line, "P%06d,3512345.678,512345.678,123.456,CODE\r\n", ++n);
        s += line;
    }
    s.resize(size);
    for (char& c : s)
        if (c == 0x04)
            c = ' ';
    s.push_back(0x04);
    return s;
}

ComSettings settings115200()
{
    ComSettings s;
    // Port 1 matches the exportAs(1) call on the simulated instrument.
    s.comPort = 1;
    s.baudRate = 7;
    return s;
}

// One paced transfer of state.range(0) bytes through the conversation of `kind`.
void pacedTransfer(benchmark::State& state, Conversation conversation)
{
    const size_t size = size_t(state.range(0));
    const std::string text = payload(size);
    // Gives 11520 bytes/s, the reference for the percentage below.
    const double lineRate = 115200 / 10.0;
    for (auto _ : state) {
        sim::PtyInstrument inst;
        if (!inst.ok()) {
            state.SkipWithError("no pseudo-terminal");
            return;
        }
        inst.exportAs(1);
        inst.start(sim::Script().paced(text, 115200));
        CSerialPort port;
        std::atomic<bool> stop {false};
        const auto t0 = std::chrono::steady_clock::now();
        const double cpu0 = threadCpuSeconds();
        // runDownload runs on this thread, so the thread CPU delta covers only the receive loop.
        const TransferResult r = runDownload(port, settings115200(), conversation, stop);
        const double cpu = threadCpuSeconds() - cpu0;
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // The check expects exactly size bytes, one fewer than were sent.
        if (!r.ok() || size_t(r.text.size()) != size) {
            state.SkipWithError("transfer incomplete");
            return;
        }
        state.counters["received_bytes"] = double(r.text.size());
        state.counters["received_Bps"] = double(size) / secs;
        state.counters["line_Bps"] = lineRate;
        // For example, 1048576 bytes received in 91.0 s is about 11523 B/s, which is roughly 100%
        // of line rate.
        state.counters["of_line_rate_pct"] = 100.0 * (double(size) / secs) / lineRate;
        state.counters["receive_cpu_pct"] = 100.0 * cpu / secs;
    }
}

void BM_PacedK(benchmark::State& state) { pacedTransfer(state, Conversation::K); }
void BM_PacedN(benchmark::State& state) { pacedTransfer(state, Conversation::N); }

// The receive loop waiting 2 s for bytes that do not come.
void idleWait(benchmark::State& state, Conversation conversation)
{
    // The simulator is started with no script, so no bytes arrive and the loop only waits.
    for (auto _ : state) {
        sim::PtyInstrument inst;
        inst.exportAs(1);
        CSerialPort port;
        std::atomic<bool> stop {false};
        std::atomic<double> cpu {0};
        // The download runs on a worker thread, so this thread can stop it after 2 s. The worker
        // writes its own CPU time into the atomic.
        std::thread worker([&] {
            const double c0 = threadCpuSeconds();
            runDownload(port, settings115200(), conversation, stop);
            cpu = threadCpuSeconds() - c0;
        });
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        stop = true;
        worker.join();
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // For example, 0.02 s of CPU over 2.0 s gives 1%.
        state.counters["wait_cpu_pct"] = 100.0 * cpu.load() / secs;
    }
}

void BM_IdleK(benchmark::State& state) { idleWait(state, Conversation::K); }
void BM_IdleN(benchmark::State& state) { idleWait(state, Conversation::N); }

} // namespace

// One iteration is timed on the wall clock, since a paced transfer spends its time waiting rather
// than computing.
BENCHMARK(BM_PacedK)->Arg(1 << 20)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_PacedN)->Arg(1 << 20)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_IdleK)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_IdleN)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();
