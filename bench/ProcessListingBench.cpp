// Reads every process record of the machine and sets the time per record
// beside the time `ps` takes per process line for the same table.

#include "QVNCore/Workload/ProcessListing.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr const char* kPsTable = "ps -e -o pid,ppid,stat,rss,time,lstart,args";

// Per-process time: the counter's rate, inverted into seconds per process.
benchmark::Counter perProcess(double processes) {
    return benchmark::Counter(processes, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void RecordEveryProcess(benchmark::State& state) {
    const qvn::LibprocProcessListing listing;
    double records = 0;
    for (auto _ : state) {
        for (const pid_t pid : listing.allPids()) {
            auto record = listing.record(pid);
            benchmark::DoNotOptimize(record);
            if (record) ++records;
        }
    }
    state.counters["per_process"] = perProcess(records);
}
BENCHMARK(RecordEveryProcess)->UseRealTime();

// Lines of the table after its header, or -1 when ps cannot run.
int psTableLines(const char* command) {
    FILE* output = ::popen(command, "r");
    if (output == nullptr) return -1;
    int lines = 0;
    char chunk[4096];
    while (std::fgets(chunk, sizeof chunk, output) != nullptr) {
        const std::string piece(chunk);
        if (!piece.empty() && piece.back() == '\n') ++lines;
    }
    return ::pclose(output) == 0 ? lines - 1 : -1;
}

void PsTable(benchmark::State& state) {
    double lines = 0;
    for (auto _ : state) {
        const int count = psTableLines(kPsTable);
        if (count < 0) {
            state.SkipWithError("ps did not run");
            return;
        }
        lines += count;
    }
    state.counters["per_process"] = perProcess(lines);
}
BENCHMARK(PsTable)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
