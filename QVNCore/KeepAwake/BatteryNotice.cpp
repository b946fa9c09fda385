/*
 * Builds the titles and bodies of the battery notices from a few flags, keeping no state. The
 * order of the tests in each builder decides which text wins when several flags are set.
 */
#include "QVNCore/KeepAwake/BatteryNotice.hpp"

#include <array>
#include <charconv>

namespace qvn::BatteryNoticeBuilder {

namespace {

constexpr const char* kCriticalPrefix = "Battery critical \xE2\x80\x94 ";

// 24 characters are enough for any 64-bit integer, which needs at most 20 with its sign, so the
// conversion cannot fail.
std::string percentText(std::int64_t percent) {
    std::array<char, 24> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), percent);
    return std::string(digits.data(), result.ptr) + "%";
}

} // namespace

BatteryNotice warning(std::int64_t percent, bool protect) {
    return {"Battery " + percentText(percent),
            protect ? "Plug in soon \xE2\x80\x94 the Mac will protect itself at 2%."
                    : "Plug in soon \xE2\x80\x94 automatic sleep protection is off.",
            false};
}

BatteryNotice critical(std::int64_t percent, bool protect, bool forceSleep, bool grace) {
    const std::string prefix = kCriticalPrefix;
    // Without protection the other two flags are ignored, since nothing will act on the battery.
    if (!protect) return {prefix + percentText(percent), "Automatic sleep protection is off. Plug in now.", true};
    // The texts say "60 seconds" whatever grace period is configured.
    if (grace) {
        // Grace comes before forceSleep: while the countdown runs, the text must not say that the
        // Mac is sleeping now.
        return {prefix + "60 seconds", "Plug in within 60 seconds or the Mac will sleep to protect its data.", true};
    }
    if (forceSleep) return {prefix + "sleeping now", "The Mac is going to sleep to protect its data.", true};
    return {prefix + "restoring sleep", "Sleep is being restored so macOS can shut down cleanly. Plug in now.", true};
}

BatteryNotice powerRestored(bool inTime) {
    return {"Power restored",
            inTime ? "Charger detected in time \xE2\x80\x94 staying awake."
                   : "Charger detected \xE2\x80\x94 sleep keep-awake continues.",
            false};
}

// Repeats the titles critical() uses for the same outcome, but the body says that the wait is
// over.
BatteryNotice graceEnded(bool forceSleep) {
    const std::string prefix = kCriticalPrefix;
    if (forceSleep) {
        return {prefix + "sleeping now", "No charger in 60 seconds. The Mac is sleeping to protect its data.", true};
    }
    return {prefix + "restoring sleep", "No charger in 60 seconds. Sleep is being restored.", true};
}

} // namespace qvn::BatteryNoticeBuilder
