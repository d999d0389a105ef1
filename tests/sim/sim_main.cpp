// kestrel-sim: an instrument on a pseudo-terminal, played from a script file.
//   kestrel-sim [--linger MS] SCRIPT
// Prints the slave path of the pseudo-terminal on the first line of stdout (point
// KESTREL_COM<n> at it), plays the script, keeps the terminal open for --linger
// milliseconds (default 3000) so that the host can read the last bytes, then
// prints what the host sent as hex on the last line. Exit 1 when a step timed out.
#include "sim/InstrumentSim.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

int main(int argc, char** argv)
{
    int linger = 3000;
    std::string scriptPath;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--linger" && i + 1 < argc)
            linger = std::atoi(argv[++i]);
        else if (scriptPath.empty())
            scriptPath = a;
        else {
            std::fprintf(stderr, "usage: kestrel-sim [--linger MS] SCRIPT\n");
            return 2;
        }
    }
    if (scriptPath.empty()) {
        std::fprintf(stderr, "usage: kestrel-sim [--linger MS] SCRIPT\n");
        return 2;
    }
    std::ifstream f(scriptPath, std::ios::binary);
    if (!f) {
        std::fprintf(stderr, "cannot read %s\n", scriptPath.c_str());
        return 2;
    }
    std::ostringstream text;
    text << f.rdbuf();
    sim::Script script;
    std::string error;
    if (!sim::Script::parse(text.str(), &script, &error)) {
        std::fprintf(stderr, "%s: %s\n", scriptPath.c_str(), error.c_str());
        return 2;
    }
    sim::PtyInstrument inst;
    if (!inst.ok()) {
        std::fprintf(stderr, "cannot open a pseudo-terminal\n");
        return 1;
    }
    std::printf("%s\n", inst.slavePath().c_str());
    std::fflush(stdout);
    inst.start(script);
    while (!inst.waitDone(1000)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(linger));
    inst.stop();
    if (inst.failed())
        std::fprintf(stderr, "%s\n", inst.error().c_str());
    const std::string got = inst.received();
    for (unsigned char c : got)
        std::printf("%02x", c);
    std::printf("\n");
    return inst.failed() ? 1 : 0;
}
