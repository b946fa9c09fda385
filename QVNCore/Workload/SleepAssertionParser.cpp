/*
 * Turns two descriptions of the same thing, a dictionary of power assertions keyed by pid and the
 * text printed by pmset, into SleepAssertion records. Both routes skip entries they cannot read
 * instead of failing, and keep the first record for each pid and kind. The dictionary route works
 * out the held time from a start date and returns records ordered by pid; the text route copies
 * the printed time and keeps the order of the text.
 */
#include "QVNCore/Workload/SleepAssertionParser.hpp"

#include "QVNCore/Support/CheckedInteger.hpp"
#include "QVNCore/Support/RegexMatches.hpp"
#include "QVNCore/Support/TimeCodec.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <unordered_set>
#include <utility>

namespace qvn::SleepAssertionParser {
namespace {

using platform::PropertyList;

constexpr const char* kUnknownHeld = "\u2014";

// The captures are pid, process name, held time, kind and quoted name, and parse reads them by
// that position. A line whose kind is not among the four listed, or that has no quoted name, does
// not match.
constexpr const char* kPmsetPattern =
    R"re(^\s*pid\s+(\d+)\(([^)]*)\):\s+\[[^\]]*\]\s+(\d+:\d+:\d+)\s+)re"
    R"re((PreventUserIdleSystemSleep|PreventUserIdleDisplaySleep|PreventSystemSleep|NoIdleSleepAssertion))re"
    R"re(\s+named:\s+"([^"]*)")re";

bool isAccepted(std::string_view kind) {
    return std::find(acceptedKinds.begin(), acceptedKinds.end(), kind) != acceptedKinds.end();
}

// A signed decimal with an optional sign and nothing around it.
std::optional<std::int32_t> parseInt32(std::string_view text) {
    // from_chars takes a minus but no plus, so the plus is removed here. The digit check then
    // keeps "+-5" from being read as -5.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    }
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Stopping before the end means trailing characters, as in "12a"; a value such as 2147483648
    // reports an error instead.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string twoDigits(std::int64_t value) {
    return std::string(value < 10 ? "0" : "") + std::to_string(value);
}

// Whole seconds toward zero; a negative or unreadable span counts as none,
// and one beyond any clock saturates instead of overflowing.
std::string describeHeld(double seconds) {
    // Written as a negation so that NaN, for which every comparison is false, also becomes 0.
    if (!(seconds > 0)) seconds = 0;
    const std::int64_t whole = checkedInteger<std::int64_t>(std::trunc(seconds)).value_or(INT64_MAX);
    // For example 3725 seconds gives 1 hour, 62 % 60 = 2 minutes and 5 seconds, "1:02:05". Hours
    // are neither padded nor wrapped at a day.
    return std::to_string(whole / 3600) + ":" + twoDigits(whole / 60 % 60) + ":" + twoDigits(whole % 60);
}

const std::string* textAt(const PropertyList::Dictionary& assertion, const char* key) {
    const auto found = assertion.find(key);
    return found == assertion.end() ? nullptr : found->second.as<std::string>();
}

// The owner's pid when the value is a whole number that fits 32 bits.
std::optional<std::int32_t> pidAt(const PropertyList::Dictionary& assertion) {
    const auto found = assertion.find("AssertPID");
    if (found == assertion.end()) return std::nullopt;
    // The number may be stored as an integer or a real. One that does not fit gives nothing, and
    // parse then uses the pid from the dictionary key.
    if (const auto* integer = found->second.as<std::int64_t>()) {
        if (!std::in_range<std::int32_t>(*integer)) return std::nullopt;
        return static_cast<std::int32_t>(*integer);
    }
    if (const auto* real = found->second.as<double>()) return checkedInteger<std::int32_t>(*real);
    return std::nullopt;
}

std::string firstText(const PropertyList::Dictionary& assertion, std::initializer_list<const char*> keys,
                      std::string fallback) {
    for (const char* key : keys) {
        if (const auto* text = textAt(assertion, key)) return *text;
    }
    return fallback;
}

std::string heldAt(const PropertyList::Dictionary& assertion, double nowSince1970) {
    const auto found = assertion.find("AssertStartWhen");
    const auto* date = found == assertion.end() ? nullptr : found->second.as<PropertyList::Date>();
    if (date == nullptr) return kUnknownHeld;
    // Property list dates count from 2001, so the start is moved to the 1970 epoch before
    // subtracting.
    return describeHeld(nowSince1970 - secondsSince1970FromSecondsSince2001(date->secondsSince2001));
}

// The list of assertion dictionaries, or nothing when any element is not one.
std::optional<std::vector<const PropertyList::Dictionary*>> assertionList(const PropertyList& value) {
    const auto* array = value.as<PropertyList::Array>();
    if (array == nullptr) return std::nullopt;
    // The pointers refer into the given value and hold only while it lives unchanged.
    std::vector<const PropertyList::Dictionary*> list;
    for (const auto& element : *array) {
        const auto* dictionary = element.as<PropertyList::Dictionary>();
        if (dictionary == nullptr) return std::nullopt;
        list.push_back(dictionary);
    }
    return list;
}

} // namespace

std::vector<SleepAssertion> parse(const PropertyList::Dictionary& iokit, std::chrono::system_clock::time_point now) {
    const double nowSince1970 = secondsSince1970(now);
    std::vector<SleepAssertion> result;
    std::unordered_set<std::string> seen;
    for (const auto& [key, value] : iokit) {
        // An unreadable key becomes -1, so the one test below drops it together with pids 0 and 1.
        const std::int32_t keyPid = parseInt32(key).value_or(-1);
        const auto list = assertionList(value);
        if (keyPid <= 1 || !list) continue;
        for (const auto* assertion : *list) {
            const auto* kind = textAt(*assertion, "AssertType");
            if (kind == nullptr || !isAccepted(*kind)) continue;
            SleepAssertion record{pidAt(*assertion).value_or(keyPid), "", "", *kind, ""};
            // The id needs only pid and kind, so duplicates are dropped before the other fields
            // are looked up.
            if (!seen.insert(record.id()).second) continue;
            record.name = firstText(*assertion, {"Process Name", "AssertName"}, "pid " + std::to_string(record.pid));
            // Without a "Process Name", AssertName can fill both the name and the reason.
            record.reason = firstText(*assertion, {"AssertName", "HumanReadableReason", "Details"}, "");
            record.held = heldAt(*assertion, nowSince1970);
            result.push_back(std::move(record));
        }
    }
    // Stable, so assertions of one pid stay in the order they were read.
    std::stable_sort(result.begin(), result.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
    return result;
}

std::vector<SleepAssertion> parse(std::string_view pmset) {
    const auto matches = regexMatches(kPmsetPattern, pmset, RegexOption::anchorsMatchLines);
    if (!matches) return {};
    std::vector<SleepAssertion> result;
    std::unordered_set<std::string> seen;
    for (const auto& match : *matches) {
        const auto& groups = match.groups;
        // Six groups are the whole match and five captures; each must be present before it is
        // dereferenced below.
        if (groups.size() != 6 || !std::all_of(groups.begin(), groups.end(), [](const auto& g) { return g.has_value(); })) {
            continue;
        }
        const auto pid = parseInt32(*groups[1]);
        // The pattern accepts any number of digits, so a pid too large for 32 bits is skipped
        // here.
        if (!pid) continue;
        SleepAssertion record{*pid, *groups[2], *groups[3], *groups[4], *groups[5]};
        if (seen.insert(record.id()).second) result.push_back(std::move(record));
    }
    return result;
}

std::string heldDescription(std::chrono::system_clock::time_point since, std::chrono::system_clock::time_point now) {
    // A start later than now gives a negative span, shown as "0:00:00".
    return describeHeld(std::chrono::duration<double>(now - since).count());
}

} // namespace qvn::SleepAssertionParser
