#pragma once
// One sample of the running workload: a row per app or bare binary, with
// the machine's memory figures taken alongside.

#include "QVNCore/Workload/SystemMetrics.hpp"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qvn {

// Who launched the processes of a bare binary.
struct ProcessOrigin {
    std::string name;               // an app, a process, "launchd" or "unknown"
    std::string kind;               // "app", "bin" or "system"
    std::vector<std::string> chain; // ancestors walked, nearest first
    std::int64_t count = 0;         // processes of the binary with this origin
    std::vector<pid_t> pids;        // ascending
    bool operator==(const ProcessOrigin&) const = default;
};

struct SampledApp {
    std::string name;
    std::optional<std::string> bundleId;
    std::string kind; // "app" or "bin"
    std::int64_t memMB = 0;
    double memPercent = 0;
    double cpu = 0; // percent of one core
    std::int64_t processCount = 0;
    std::vector<pid_t> pids; // ascending
    bool frozen = false;     // every process stopped
    bool partial = false;    // some, not all, stopped
    std::string core;        // "eco", "full", "partial" or "unknown"
    std::vector<ProcessOrigin> origins; // bare binaries only
    bool operator==(const SampledApp&) const = default;
};

struct SampleSnapshot {
    std::vector<SampledApp> apps; // largest memMB first
    // The CPU figures are rates since this sampler's previous sample
    // (lifetime averages where that sample is too close or lacks the pid).
    bool cpuExact = false;
    SystemMetrics system;
    std::chrono::system_clock::time_point timestamp;
    bool operator==(const SampleSnapshot&) const = default;
};

} // namespace qvn
