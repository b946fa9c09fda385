#include "QuorvaneApp/State/DisplayFormat.hpp"

#include <array>
#include <charconv>

namespace qvn {
namespace {

std::string decimal(std::int64_t value) {
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

std::string twoDigits(std::int64_t value) {
    std::string text = decimal(value);
    return value < 10 ? "0" + text : text;
}

} // namespace

std::string formatDuration(std::int64_t seconds) {
    if (seconds <= 0) return "00:00";
    const std::string minutesAndSeconds = twoDigits(seconds % 3600 / 60) + ":" + twoDigits(seconds % 60);
    if (seconds < 3600) return minutesAndSeconds;
    return decimal(seconds / 3600) + ":" + minutesAndSeconds;
}

std::string formatMemory(std::int64_t megabytes) {
    if (megabytes < 1024) return decimal(megabytes) + " MB";
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                      static_cast<double>(megabytes) / 1024.0, std::chars_format::fixed, 1);
    return std::string(buffer.data(), result.ptr) + " GB";
}

} // namespace qvn
