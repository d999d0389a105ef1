#pragma once
// The main of the benchmarks that use the database or Qt's text and image classes: the
// application object is made first (the SQL driver plugin is found through it), then
// Google Benchmark runs with the command line's options.
#include <QCoreApplication>
#include <benchmark/benchmark.h>

template <class Application = QCoreApplication>
int runBenchmarks(int argc, char** argv)
{
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
