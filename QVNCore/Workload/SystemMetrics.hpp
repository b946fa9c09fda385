#pragma once
// Machine-wide memory, swap and disk figures, read once per sample. Every
// part that cannot be read comes back absent; installed memory is always
// there.

#include "platform/MachHost.hpp"
#include "platform/Statfs.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace qvn {

// MiB, bytes shifted right by 20.
struct SwapMetrics {
    std::int64_t usedMB = 0;
    std::int64_t totalMB = 0;
    bool operator==(const SwapMetrics&) const = default;
};

// GiB rounded to one decimal.
struct DiskUsage {
    double totalGB = 0;
    double freeGB = 0;
    std::int64_t usedPct = 0;
    bool operator==(const DiskUsage&) const = default;
};

// MiB; usedMB is wired + active + compressor.
struct VMMetrics {
    std::int64_t wiredMB = 0;
    std::int64_t compressorMB = 0;
    std::int64_t activeMB = 0;
    std::int64_t inactiveMB = 0;
    std::int64_t unusedMB = 0;
    std::int64_t usedMB = 0;
    bool operator==(const VMMetrics&) const = default;
};

struct SystemMetrics {
    std::int64_t totalRAMMB = 0;
    std::optional<double> pressureFreePct;
    std::optional<SwapMetrics> swap;
    std::optional<DiskUsage> disk;
    std::optional<VMMetrics> vm;
    bool operator==(const SystemMetrics&) const = default;
};

class SystemMetricsReading {
public:
    virtual ~SystemMetricsReading() = default;
    // Blocks for up to about the memory_pressure limit (three seconds).
    virtual SystemMetrics metrics() const = 0;
};

// Holds only its limit; safe on any thread.
class NativeSystemMetrics final : public SystemMetricsReading {
public:
    static constexpr double kMemoryPressureLimitSeconds = 3.0;

    // A memory_pressure run past the limit gives no free percentage.
    explicit NativeSystemMetrics(double memoryPressureLimitSeconds = kMemoryPressureLimitSeconds)
        : memoryPressureLimitSeconds_(memoryPressureLimitSeconds) {}

    SystemMetrics metrics() const override;

    std::optional<double> pressureFreePercent() const;
    std::optional<SwapMetrics> swap() const;
    std::optional<DiskUsage> disk() const;
    std::optional<VMMetrics> vm() const;

    // The figures from what the system calls return.
    static std::optional<double> parseFreePercent(std::string_view memoryPressureOutput);
    static std::optional<DiskUsage> diskUsage(const platform::StatfsRecord& volume);
    static VMMetrics vmMetrics(const platform::vm_statistics64& statistics, platform::vm_size_t pageSize);

private:
    double memoryPressureLimitSeconds_;
};

} // namespace qvn
