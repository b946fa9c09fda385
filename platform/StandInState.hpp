#pragma once
// The simulated state a stand-in program keeps between runs: one JSON
// object per stand-in in the platform root's var/ folder. Stand-ins run
// concurrently (the helper serves requests in parallel), so changes are
// serialised with a lock file and every write replaces the file atomically;
// readers never see half a file. Lock files and the spares that writes go
// to sit in var/.writing/, so a watcher of var/ sees a write only as the
// swap that ends it.

#include "platform/AtomicFile.hpp"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <functional>
#include <string>

namespace qvn::platform {

class StandInState {
public:
    // The file var/<name>.json under `root`, each write synced as `sync` says.
    StandInState(const std::filesystem::path& root, const std::string& name, FileSync sync = FileSync::disk);

    const std::filesystem::path& path() const { return path_; }

    // The stored object; an empty object when the file is missing or is not
    // a JSON object.
    nlohmann::json read() const;

    // Reads, applies `change` and writes back while holding the lock, so
    // concurrent updates are never lost; a change that changes nothing
    // leaves the file untouched. Throws std::system_error when the state
    // cannot be written.
    void update(const std::function<void(nlohmann::json&)>& change) const;

    // Appends `entry` to the array `list` (made anew when it is missing or
    // not an array): how stand-ins that only pretend keep what they were
    // asked to do.
    void record(const std::string& list, nlohmann::json entry) const;

private:
    std::filesystem::path path_;
    FileSync sync_;
};

} // namespace qvn::platform
