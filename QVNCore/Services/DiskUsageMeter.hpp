#pragma once
// Sizes a folder the way the Disk tab counts it: `du -sk`, under a time
// limit, its whole process tree ended when the limit passes. Tests put a
// measuring command of their own in place of du and shorten the limit.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qvn {

struct DiskUsageMeter {
    std::string executable = "/usr/bin/du";
    double limitSeconds = 8.0;
    // Between SIGTERM and SIGKILL once the limit has passed.
    std::chrono::milliseconds signalGrace{100};

    // KiB, or nothing when the command cannot start, fails, runs past the
    // limit or prints no number first. Blocks the calling thread.
    std::optional<std::int64_t> kb(const std::filesystem::path& folder) const;
};

// The first white-space separated piece of du's output as a signed 64-bit
// decimal (a leading "+" or "-" allowed), or nothing.
std::optional<std::int64_t> parseDiskUsageKB(std::string_view output);

} // namespace qvn
