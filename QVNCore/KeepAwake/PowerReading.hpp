#pragma once
// Whether the Mac runs on AC power and how full its battery is, read from
// `pmset -g batt`.

#include "QVNCore/Async/MainExecutor.hpp"
#include "QVNCore/Async/Task.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace qvn {

struct PowerSnapshot {
    bool onAC = true;
    std::optional<std::int64_t> percent;
    bool operator==(const PowerSnapshot&) const = default;
};

class PowerReading {
public:
    virtual ~PowerReading() = default;
    // Never fails: what cannot be read reads as AC power.
    virtual Task<PowerSnapshot> snapshot() = 0;
    // The same reading taken on the calling thread, for a caller already on
    // a worker thread; none from a reader that only reads asynchronously.
    virtual std::optional<PowerSnapshot> readOnCallingThread() { return std::nullopt; }
};

class PMSetPowerReader final : public PowerReading {
public:
    // The reading runs on a worker thread and resumes on `executor`.
    explicit PMSetPowerReader(MainExecutor& executor) : executor_(executor) {}

    Task<PowerSnapshot> snapshot() override;
    std::optional<PowerSnapshot> readOnCallingThread() override;

    static PowerSnapshot parseBattery(std::string_view text);

private:
    MainExecutor& executor_;
};

} // namespace qvn
