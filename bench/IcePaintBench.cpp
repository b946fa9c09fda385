// One frame of a full-screen ice view, 1440 × 900, drawn as Qt repaints it
// into the window's backing image: in each of the three looks, and during a
// melt (the hole, the fading ice, falling shards and droplets). No other
// tool draws this ice, so each frame is printed as a share of a 16.7-ms
// frame at 60 Hz, with the shared texture's one-time cost in frames. The
// aim: a frame well inside that budget on one core. The shares are of the
// process's CPU time (Qt may draw on helper threads), so run it pinned to
// one core (taskset -c N) on a busy machine.

#include "QuorvaneApp/Views/Frost/FrostIceView.hpp"
#include "QuorvaneApp/Views/Frost/IceTexture.hpp"

#include <QApplication>
#include <QImage>

#include "support/QtBenchRun.hpp"

#include <benchmark/benchmark.h>

#include <iostream>
#include <map>
#include <string>

namespace {

constexpr double kFrameMs = 1000.0 / 60;
const QSize kScreen(1440, 900);

struct Scene {
    explicit Scene(qvn::FrostEffect effect, bool melting) : view(effect, true) {
        view.resize(kScreen);
        view.setVisibleRects({{0, 0, double(kScreen.width()), double(kScreen.height())}});
        view.setHintWanted(true);
        view.appear(qvn::FrostAnimation::none);
        if (melting) {
            view.melt({720, 86}, {});
            view.holdMelt(0.3);
        }
        frame.fill(Qt::transparent);
    }
    void draw() { view.render(&frame, QPoint(), QRegion(), QWidget::DrawChildren); }

    qvn::FrostIceView view;
    QImage frame{kScreen, QImage::Format_ARGB32_Premultiplied};
};

void drawFrames(benchmark::State& state, qvn::FrostEffect effect, bool melting) {
    Scene scene(effect, melting);
    scene.draw(); // the still layers are drawn once per size and look
    for (auto _ : state) {
        scene.draw();
        benchmark::DoNotOptimize(scene.frame.constBits());
    }
}

void FrameFrost(benchmark::State& state) { drawFrames(state, qvn::FrostEffect::frost, false); }
void FrameEdge(benchmark::State& state) { drawFrames(state, qvn::FrostEffect::edge, false); }
void FrameGlass(benchmark::State& state) { drawFrames(state, qvn::FrostEffect::glass, false); }
void FrameMelting(benchmark::State& state) { drawFrames(state, qvn::FrostEffect::frost, true); }

// The first frame of a new window also draws its still layers.
void FirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        Scene scene(qvn::FrostEffect::frost, false);
        scene.draw();
    }
}

void Texture(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(qvn::drawIceTexture());
}

BENCHMARK(FrameFrost)->Unit(benchmark::kMillisecond)->MinTime(1.0)->MeasureProcessCPUTime();
BENCHMARK(FrameEdge)->Unit(benchmark::kMillisecond)->MinTime(1.0)->MeasureProcessCPUTime();
BENCHMARK(FrameGlass)->Unit(benchmark::kMillisecond)->MinTime(1.0)->MeasureProcessCPUTime();
BENCHMARK(FrameMelting)->Unit(benchmark::kMillisecond)->MinTime(1.0)->MeasureProcessCPUTime();
BENCHMARK(FirstFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0)->MeasureProcessCPUTime();
BENCHMARK(Texture)->Unit(benchmark::kMillisecond)->MinTime(1.0)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char** argv) {
    qvn::bench::offscreenUnlessNamed();
    QApplication application(argc, argv);
    std::map<std::string, double> milliseconds = qvn::bench::runBenchmarks(argc, argv);
    std::cout << "\nShare of a 16.7-ms frame, 1440 x 900, one core:\n";
    for (const auto& [name, ms] : milliseconds) {
        if (name == "Texture") continue;
        std::cout << "  " << name << ": " << ms / kFrameMs << "\n";
    }
    if (milliseconds.contains("Texture")) {
        std::cout << "Texture, once per process: " << milliseconds["Texture"] / kFrameMs << " frames\n";
    }
    benchmark::Shutdown();
}
