/*
 * Reads the power source and battery percentage from the text pmset prints. The blocking read runs
 * either on the calling thread or, for snapshot, through offMain on the executor, and both ways
 * share the same parsing and the same answer on failure.
 */
#include "QVNCore/KeepAwake/PowerReading.hpp"

#include "QVNCore/Async/OffMain.hpp"
#include "QVNCore/Process/BoundedProcess.hpp"

#include <charconv>

namespace qvn {
namespace {

constexpr double kPmsetLimitSeconds = 4.0;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The first run of digits followed by "%", as the pattern (\d+)% finds it.
std::optional<std::string_view> firstPercentage(std::string_view text) {
    for (std::size_t sign = text.find('%'); sign != std::string_view::npos; sign = text.find('%', sign + 1)) {
        std::size_t start = sign;
        while (start > 0 && isDigit(text[start - 1])) --start;
        // In "5 % then 87%;" the first sign has no digit right before it, so the search moves on
        // and returns "87".
        if (start < sign) return text.substr(start, sign - start);
    }
    return std::nullopt;
}

PowerSnapshot readBatteryBlocking() {
    try {
        return PMSetPowerReader::parseBattery(
            BoundedProcess::run("/usr/bin/pmset", {"-g", "batt"}, kPmsetLimitSeconds).stdoutText);
    } catch (const std::exception&) {
        // A reader that cannot read must never report a critical battery.
        return PowerSnapshot{true, std::nullopt};
    }
}

} // namespace

PowerSnapshot PMSetPowerReader::parseBattery(std::string_view text) {
    // Text without "AC Power", even empty text, reads as running on battery.
    PowerSnapshot snapshot{text.find("AC Power") != std::string_view::npos, std::nullopt};
    if (const auto digits = firstPercentage(text)) {
        std::int64_t value = 0;
        const auto [end, error] = std::from_chars(digits->data(), digits->data() + digits->size(), value);
        // A number too large for 64 bits leaves percent empty instead of storing a wrong value.
        if (error == std::errc() && end == digits->data() + digits->size()) snapshot.percent = value;
    }
    return snapshot;
}

std::optional<PowerSnapshot> PMSetPowerReader::readOnCallingThread() { return readBatteryBlocking(); }

Task<PowerSnapshot> PMSetPowerReader::snapshot() {
    co_return co_await offMain(executor_, [] { return readBatteryBlocking(); });
}

} // namespace qvn
