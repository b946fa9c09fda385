/*
 * Builds countdown and memory texts with decimalText and std::to_chars, neither of which consults
 * the C locale.
 */
#include "QuorvaneApp/State/DisplayFormat.hpp"

#include "QVNCore/Support/Text.hpp"

#include <array>
#include <charconv>

namespace qvn {
namespace {

std::string twoDigits(std::int64_t value) {
    std::string text = decimalText(value);
    return value < 10 ? "0" + text : text;
}

} // namespace

std::string formatDuration(std::int64_t seconds) {
    if (seconds <= 0) return "00:00";
    // For 3725 seconds the remainder 125 gives "02" minutes and "05" seconds, and 3725 / 3600 adds
    // the hour: "1:02:05".
    const std::string minutesAndSeconds = twoDigits(seconds % 3600 / 60) + ":" + twoDigits(seconds % 60);
    if (seconds < 3600) return minutesAndSeconds;
    return decimalText(seconds / 3600) + ":" + minutesAndSeconds;
}

std::string formatMemory(std::int64_t megabytes) {
    if (megabytes < 1024) return decimalText(megabytes) + " MB";
    return formatFixed(static_cast<double>(megabytes) / 1024.0, 1) + " GB";
}

std::string formatFixed(double value, int decimals) {
    // The largest double has 309 integer digits, so 400 characters leave room for the sign, the
    // point and 89 decimals.
    std::array<char, 400> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
    return std::string(buffer.data(), result.ptr);
}

} // namespace qvn
