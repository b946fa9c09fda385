// A new sample applied to the Workload tab on screen: 1 000 apps (200 of
// them bare binaries launched from three apps), 100 stored rules and 30
// agent sessions. One step publishes the sample, lets the tab rebuild its
// rows and update its table model, and paints the visible page once, as
// the next frame would; the sample comes in as fixture text, whose
// decoding stands in for the sampler's delivery. No other tool shows this table, so the step is
// printed as a ratio to the same step on an empty table and as a share of
// a 16.7-ms frame at 60 Hz; the aim is to stay inside one frame. The
// figures are of the process's CPU time: run it pinned to one core
// (taskset -c N) on a busy machine.

#include "QuorvaneApp/Snap/SnapScene.hpp"
#include "QuorvaneApp/Snap/Fixture/PartFixtureFields.hpp"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include "support/QtBenchRun.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <iostream>
#include <map>
#include <string>

namespace {

using nlohmann::json;

constexpr double kFrameMs = 1000.0 / 60;
const QSize kWindow(1100, 900);
const char* const kLaunchers[] = {"Orca", "Lumen", "Termina"};

std::string index(int number) { return std::to_string(number); }

// The figures move with `generation`, so each step changes every line.
json sampleOf(int apps, int generation) {
    json list = json::array();
    for (int number = 0; number < apps; ++number) {
        const bool binary = number % 5 == 4;
        const pid_t pid = 10000 + number;
        json app = {{"name", (binary ? "tool" : "App ") + index(number)},
                    {"kind", binary ? "bin" : "app"},
                    {"memMB", 4000 - number},
                    {"memPercent", 1.5},
                    {"cpu", (number * 7 + generation) % 100 / 2.0},
                    {"processCount", 1 + number % 4},
                    {"pids", {pid}},
                    {"core", number % 3 == 0 ? "eco" : "full"}};
        if (binary) {
            const std::string origin = kLaunchers[number % 3];
            app["origins"] = {{{"name", origin}, {"kind", "app"}, {"chain", {"zsh", origin}}, {"count", 1},
                               {"pids", {pid}}}};
        } else {
            app["bundleId"] = "com.example.app" + index(number);
        }
        list.push_back(std::move(app));
    }
    return {{"apps", list}, {"cpuExact", true}, {"system", {{"totalRAMMB", 16384}, {"pressureFreePct", 60}}}};
}

json busyFields() {
    json rules = json::array();
    for (int number = 0; number < 100; ++number) {
        rules.push_back({{"bundleId", "com.example.app" + index(number * 5)},
                         {"name", "App " + index(number * 5)},
                         {"mode", number % 2 == 0 ? "eco" : "boost"},
                         {"addedAt", number}});
    }
    json running = json::array();
    for (int number = 0; number < 3; ++number) {
        running.push_back({{"bundleId", "com.example." + std::string(kLaunchers[number])},
                           {"name", kLaunchers[number]},
                           {"pid", 9000 + number},
                           {"bundlePath", "/Applications/" + std::string(kLaunchers[number]) + ".app"}});
    }
    json sessions = json::array();
    for (int number = 0; number < 30; ++number) {
        const int root = 20000 + number * 10;
        sessions.push_back({{"session",
                             {{"id", index(root) + ":1765700000"},
                              {"rootPid", root},
                              {"harness", number % 2 == 0 ? "claude" : "codex"},
                              {"projectPath", "/Users/me/src/p" + index(number)},
                              {"projectName", "p" + index(number)},
                              {"sourceName", "Termina"},
                              {"pids", {root, root + 1}},
                              {"cpu", 3.0},
                              {"memoryMB", 200}}}});
    }
    return {{"config", {{"agentNativeRules", true}}},
            {"rulesState", {{"rules", rules}}},
            {"runningApps", running},
            {"agentRulesState", {{"sessions", sessions}}}};
}

// The tab on screen at 1100 × 900, with the fields every step keeps.
struct Scene {
    explicit Scene(const json& fields)
        : scene([&] {
              qvn::SnapRequest request;
              request.fixture = qvn::readSnapFixture(fields);
              request.view = "workload";
              return request;
          }()) {
        scene.root().setAttribute(Qt::WA_DontShowOnScreen);
        scene.root().resize(kWindow);
        scene.root().show();
        QApplication::processEvents();
    }
    void step(const json& sample) {
        qvn::applyPartFields(scene.state(), sample);
        QApplication::processEvents();
        scene.root().render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }

    qvn::SnapScene scene;
    QImage frame{kWindow, QImage::Format_ARGB32_Premultiplied};
};

// Two samples in turn; the fixture's text is built before the clock runs.
void applySamples(benchmark::State& state, const json& fields, int apps) {
    Scene scene(fields);
    const json samples[] = {{{"memory", sampleOf(apps, 0)}}, {{"memory", sampleOf(apps, 1)}}};
    scene.step(samples[1]); // the lines exist; later steps change them
    int generation = 0;
    for (auto _ : state) scene.step(samples[++generation % 2]);
}

void EmptyTable(benchmark::State& state) { applySamples(state, json::object(), 0); }
void ThousandApps(benchmark::State& state) { applySamples(state, busyFields(), 1000); }

BENCHMARK(EmptyTable)->Unit(benchmark::kMillisecond)->MinTime(1.0)->MeasureProcessCPUTime();
BENCHMARK(ThousandApps)->Unit(benchmark::kMillisecond)->MinTime(1.0)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char** argv) {
    qvn::bench::offscreenUnlessNamed();
    QApplication application(argc, argv);
    std::map<std::string, double> ms = qvn::bench::runBenchmarks(argc, argv);
    if (ms.contains("ThousandApps")) {
        std::cout << "\nA new sample of 1 000 apps, shown:\n"
                  << "  share of a 16.7-ms frame: " << ms["ThousandApps"] / kFrameMs << "\n";
        if (ms.contains("EmptyTable") && ms["EmptyTable"] > 0) {
            std::cout << "  ratio to an empty table: " << ms["ThousandApps"] / ms["EmptyTable"] << "\n";
        }
    }
    benchmark::Shutdown();
}
