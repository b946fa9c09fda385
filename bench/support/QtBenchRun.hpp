#pragma once
// The run of a Qt benchmark program: Qt's offscreen platform unless another
// is named (before the program makes its QApplication, which outlives the
// run), then every registered benchmark, handing back each one's CPU time
// per iteration (in its own unit) by function name for the ratios the
// program prints afterwards.

#include <QByteArray>
#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace qvn::bench {

class CpuTimeReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (!run.error_occurred) cpuTime[run.run_name.function_name] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> cpuTime;
};

inline void offscreenUnlessNamed() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

inline std::map<std::string, double> runBenchmarks(int& argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    CpuTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return reporter.cpuTime;
}

} // namespace qvn::bench
