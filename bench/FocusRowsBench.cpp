// One keystroke in the Focus tab's search field: the rows built again from
// the published state, the list model updated and the visible part of the
// list painted once, over 2 000 installed and 200 running apps (half of
// them not installed, so the vault is asked about those), with and without
// a query. No other tool shows this list, so each figure is printed as a
// ratio to the same work over an empty list and as a share of a 16.7-ms
// frame at 60 Hz. The aim: a keystroke well inside one frame. Run it pinned
// to one core (taskset -c N) on a busy machine.

#include "QuorvaneApp/State/Focus/FocusRows.hpp"
#include "QuorvaneApp/State/Focus/FocusTabModel.hpp"
#include "QuorvaneApp/Views/Focus/FocusAppListModel.hpp"
#include "QuorvaneApp/Views/Focus/FocusRowDelegate.hpp"
#include "QVNCore/Services/AppVault.hpp"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QTemporaryDir>

#include "support/QtBenchRun.hpp"

#include <benchmark/benchmark.h>

#include <iostream>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr double kFrameMs = 1000.0 / 60;
const QSize kVisibleList(720, 600);

const char* const kWords[] = {"Terminal", "Sketch", "Mail", "Notes", "Atlas", "Beacon", "Canvas", "Drift"};

struct World {
    explicit World(bool filled) : vault(std::filesystem::path(folder.filePath("vault-manifest.json").toStdString()),
                                        folder.filePath("vault").toStdString(),
                                        {folder.filePath("Applications").toStdString()}) {
        if (!filled) return;
        for (int i = 0; i < 2000; ++i) {
            const std::string name = std::string(kWords[i % 8]) + " " + std::to_string(i);
            const std::string id = "com.example.app" + std::to_string(i);
            installed.push_back({id, name, "/Applications/" + name + ".app", false});
            eligibility[id] = i % 10 == 0 ? qvn::VaultEligibility::systemApp : qvn::VaultEligibility::eligible;
            if (i % 20 == 0) focus.blockedBundleIds.insert(id);
            if (i % 30 == 0) focus.hiddenBundleIds.insert(id);
        }
        for (int i = 0; i < 200; ++i) {
            const bool alsoInstalled = i % 2 == 0;
            const std::string id = alsoInstalled ? "com.example.app" + std::to_string(i * 7)
                                                 : "com.example.loose" + std::to_string(i);
            running.push_back({id, "Loose " + std::to_string(i), 1000 + i, "/Volumes/Disk/Loose" + std::to_string(i) + ".app"});
        }
    }

    std::vector<qvn::FocusTab::AppRow> rows(const std::string& query) const {
        return qvn::FocusTab::rows(
            {focus, installed, running, eligibility, qvn::FocusTab::eligibilityOf(vault), "com.example.self", query});
    }

    QTemporaryDir folder;
    qvn::AppVault vault;
    qvn::FocusSnapshot focus;
    std::vector<qvn::InstalledApp> installed;
    std::vector<qvn::RunningApp> running;
    std::map<std::string, qvn::VaultEligibility> eligibility;
};

struct ListScene {
    ListScene() : delegate({}) {
        view.setUniformItemSizes(true);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setModel(&model);
        view.setItemDelegate(&delegate);
        view.resize(kVisibleList);
        frame.fill(Qt::transparent);
    }

    qvn::FocusAppListModel model;
    qvn::FocusRowDelegate delegate;
    QListView view;
    QImage frame{kVisibleList, QImage::Format_ARGB32_Premultiplied};
};

void keystroke(benchmark::State& state, bool filled, const std::string& query) {
    const World world(filled);
    ListScene scene;
    const qvn::FocusTabModel tab(world.focus);
    for (auto _ : state) {
        state.PauseTiming();
        scene.model.update({}, tab);
        state.ResumeTiming();
        scene.model.update(world.rows(query), tab);
        scene.view.viewport()->render(&scene.frame);
        benchmark::DoNotOptimize(scene.frame.constBits());
    }
    state.counters["rows"] = static_cast<double>(scene.model.rowCount());
}

void EmptyList(benchmark::State& state) { keystroke(state, false, ""); }
void FullList(benchmark::State& state) { keystroke(state, true, ""); }
void FullListQuery(benchmark::State& state) { keystroke(state, true, "term"); }

BENCHMARK(EmptyList)->Unit(benchmark::kMillisecond)->MinTime(1.0)->MeasureProcessCPUTime();
BENCHMARK(FullList)->Unit(benchmark::kMillisecond)->MinTime(1.0)->MeasureProcessCPUTime();
BENCHMARK(FullListQuery)->Unit(benchmark::kMillisecond)->MinTime(1.0)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char** argv) {
    qvn::bench::offscreenUnlessNamed();
    QApplication application(argc, argv);
    std::map<std::string, double> milliseconds = qvn::bench::runBenchmarks(argc, argv);
    const double empty = milliseconds["EmptyList"];
    std::cout << "\nOne keystroke, against an empty list and as a share of a 16.7-ms frame:\n";
    for (const char* name : {"FullList", "FullListQuery"}) {
        const double ms = milliseconds[name];
        std::cout << "  " << name << ": " << (empty > 0 ? ms / empty : 0) << " x empty, " << ms / kFrameMs
                  << " of a frame\n";
    }
    benchmark::Shutdown();
}
