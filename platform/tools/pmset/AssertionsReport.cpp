/*
 * Builds the assertions report as one string: a UTC date line, a held-or-not flag for each summary
 * type, then a line for each registry entry with its owner, id and age. A single `now` feeds both
 * the date line and the ages, so they agree within one report. Printing reads the registry and the
 * clock and hands both in, which keeps the report itself a function of its arguments, apart from
 * the process names it looks up under /proc.
 */
#include "AssertionsReport.hpp"

#include <time.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iostream>

namespace qvn::pmset {
namespace {

// The types macOS counts in its system-wide summary, in its order.
constexpr std::array kSummaryTypes = {"BackgroundTask",
                                      "ApplePushServiceTask",
                                      "UserIsActive",
                                      "PreventUserIdleDisplaySleep",
                                      "PreventSystemSleep",
                                      "ExternalMedia",
                                      "PreventUserIdleSystemSleep",
                                      "NetworkClientActive"};

// Pads with zeros on the left up to `width`; a longer number is kept whole, so 7 at width 2 gives
// "07" and 123 stays "123". The buffer holds the 20 decimal digits of the largest 64-bit value,
// but would be too small for base 2.
std::string digits(std::uint64_t value, int base, std::size_t width) {
    std::array<char, 24> buffer{};
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, base).ptr;
    const std::string text(buffer.data(), end);
    return std::string(width > text.size() ? width - text.size() : 0, '0') + text;
}

// Hours are not wrapped into days. 3725.9 seconds are floored to 3725 and give "01:02:05"; a
// creation time later than `now` counts as zero, which also keeps a negative number out of the
// unsigned cast.
std::string heldTime(double since, double now) {
    const auto seconds = static_cast<std::uint64_t>(std::max(0.0, std::floor(now - since)));
    return digits(seconds / 3600, 10, 2) + ":" + digits(seconds / 60 % 60, 10, 2) + ":" + digits(seconds % 60, 10, 2);
}

// Gives "?" when the name cannot be read, for example because the process has ended.
std::string processName(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    return std::getline(file, name) ? name : "?";
}

std::string dateLine(double now) {
    const auto seconds = static_cast<time_t>(now);
    struct tm parts {};
    ::gmtime_r(&seconds, &parts);
    // The formatted line takes 27 characters for a four-digit year, and strftime would return 0,
    // hence an empty line, if it did not fit with its terminator.
    std::array<char, 32> text{};
    const auto length = std::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M:%S +0000 \n", &parts);
    return std::string(text.data(), length);
}

std::string summary(const std::vector<platform::PowerAssertionEntry>& entries) {
    std::string lines = "Assertion status system-wide:\n";
    for (const std::string type : kSummaryTypes) {
        // One matching entry is enough for "1", however many there are. An entry of a type outside
        // the table changes no flag here but still gets its owner line.
        const bool held = std::any_of(entries.begin(), entries.end(), [&](const auto& e) { return e.type == type; });
        // Pads the names so the flags line up. Every name in the table must stay at 31 characters
        // or fewer, or the unsigned subtraction wraps; the longest now has 27.
        lines += "   " + type + std::string(31 - type.size(), ' ') + (held ? "1" : "0") + "\n";
    }
    return lines;
}

std::string ownerLine(const platform::PowerAssertionEntry& entry, double now) {
    return "   pid " + std::to_string(entry.ownerPid) + "(" + processName(entry.ownerPid) + "): [0x" +
           digits(entry.id, 16, 16) + "] " + heldTime(entry.createdAt, now) + " " + entry.type + " named: \"" +
           entry.name + "\" \n";
}

double secondsSince1970() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

} // namespace

std::string assertionsReport(const std::vector<platform::PowerAssertionEntry>& entries, double now) {
    std::string report = dateLine(now) + summary(entries) + "Listed by owning process:\n";
    for (const auto& entry : entries) report += ownerLine(entry, now);
    return report + "No kernel assertions.\n";
}

int printAssertions(const Arguments&) {
    std::cout << assertionsReport(platform::listPowerAssertions(), secondsSince1970());
    return 0;
}

} // namespace qvn::pmset
