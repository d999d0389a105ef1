// One full redraw of the point plot: 100 000 points with names into an image the size
// of a 1920 × 1080 view.
#include <benchmark/benchmark.h>

#include "BenchMain.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include "plot/PlotModel.h"
#include "plot/PlotRenderer.h"

using namespace kestrel;

namespace {

// Built once on first use. The fixed seed gives the same points on every run. Names are
// zero-padded to six digits, e.g. P000001, and the model is fitted to 1920 × 1080 before use.
const PlotModel& model100k()
{
    static const PlotModel m = [] {
        QRandomGenerator rng(20261212);
        QList<PlotPoint> pts;
        pts.reserve(100000);
        for (int i = 0; i < 100000; ++i)
            pts.append(PlotPoint{QStringLiteral("P%1").arg(i + 1, 6, 10, QLatin1Char('0')),
                                 3512000.0 + rng.bounded(1000.0), 512000.0 + rng.bounded(2000.0)});
        PlotModel model;
        model.setPoints(std::move(pts));
        model.fit(1920, 1080);
        return model;
    }();
    return m;
}

void redraw(benchmark::State& state, bool names, bool autoHide)
{
    const PlotModel& m = model100k();
    // One image is drawn over in each iteration. The painter is ended before the pixels are
    // touched, so every draw is finished.
    QImage img(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    PlotStyle style;
    style.showNames = names;
    style.autoHideNames = autoHide;
    PlotDrawStats stats;
    for (auto _ : state) {
        QPainter p(&img);
        stats = renderPlot(p, m, img.rect(), style);
        p.end();
        benchmark::DoNotOptimize(img.constBits());
    }
    // The counters hold the stats of the last iteration only.
    state.counters["points"] = stats.pointsDrawn;
    state.counters["names"] = stats.namesDrawn;
}

// The three variants differ only in whether names are shown and whether they are auto-hidden.
void BM_Redraw100kNamesThinned(benchmark::State& s) { redraw(s, true, true); }
void BM_Redraw100kAllNames(benchmark::State& s) { redraw(s, true, false); }
void BM_Redraw100kNoNames(benchmark::State& s) { redraw(s, false, false); }

} // namespace

BENCHMARK(BM_Redraw100kNamesThinned)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Redraw100kAllNames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Redraw100kNoNames)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The offscreen platform is set only when QT_QPA_PLATFORM is unset or empty. It must be set
    // before runBenchmarks creates the QGuiApplication.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarks<QGuiApplication>(argc, argv);
}
