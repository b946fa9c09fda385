#pragma once
// One sample of the running workload: a row per app or bare binary, with
// the machine's memory figures taken alongside.

#include "QVNCore/Workload/SystemMetrics.hpp"

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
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

// Copies `from` into `into`, as the fill of a sample writes its apps: each
// text takes room by assignment, which leaves some to spare, where a copy
// fits it exactly. The next fills, which put other apps in the same places,
// then seldom need more.
void copyApps(const std::vector<SampledApp>& from, std::vector<SampledApp>& into);

// The apps of a sample. Copies share one list, since a sample is handed
// around whole (published, copied into the views), and a sampler whose
// table did not change hands out the list it made before. Reading never
// copies; edit() copies the list first while another holder shares it, and
// take() reuses a list nobody else holds any more.
class SampledApps {
public:
    using value_type = SampledApp;
    using const_iterator = std::vector<SampledApp>::const_iterator;
    using iterator = const_iterator;

    SampledApps() = default;
    SampledApps(std::vector<SampledApp> apps)
        : apps_(std::make_shared<std::vector<SampledApp>>(std::move(apps))) {}
    SampledApps(std::initializer_list<SampledApp> apps) : SampledApps(std::vector<SampledApp>(apps)) {}

    const std::vector<SampledApp>& list() const;
    operator const std::vector<SampledApp>&() const { return list(); }
    const_iterator begin() const { return list().begin(); }
    const_iterator end() const { return list().end(); }
    std::size_t size() const { return list().size(); }
    bool empty() const { return list().empty(); }
    const SampledApp& operator[](std::size_t index) const { return list()[index]; }

    std::vector<SampledApp>& edit();
    void push_back(SampledApp app) { edit().push_back(std::move(app)); }
    // Holds what `apps` holds. While no other holder shares its list, the
    // two trade contents, so that nothing is copied and `apps` keeps the
    // room of the list's texts and pids for its next fill; otherwise the
    // apps are copied into a new list.
    void take(std::vector<SampledApp>& apps);
    // Holds a copy of `apps`: in its own list while no other holder shares
    // it, so that the texts and pids already there keep their room,
    // otherwise in a new one.
    void assign(const std::vector<SampledApp>& apps);
    // Whether another holder shares its list.
    bool isShared() const { return apps_.use_count() > 1; }
    // Whether both hold the very same list, not merely an equal one.
    bool shares(const SampledApps& other) const { return apps_ == other.apps_; }

    friend bool operator==(const SampledApps& a, const SampledApps& b) { return a.shares(b) || a.list() == b.list(); }
    friend bool operator==(const SampledApps& a, const std::vector<SampledApp>& b) { return a.list() == b; }

private:
    std::shared_ptr<std::vector<SampledApp>> apps_;
};

struct SampleSnapshot {
    SampledApps apps; // largest memMB first
    // The CPU figures are rates since this sampler's previous sample
    // (lifetime averages where that sample is too close or lacks the pid).
    bool cpuExact = false;
    SystemMetrics system;
    std::chrono::system_clock::time_point timestamp;
    bool operator==(const SampleSnapshot&) const = default;
};

} // namespace qvn
