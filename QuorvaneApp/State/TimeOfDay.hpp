#pragma once
// A moment's time of day in a locale's standard time format (ICU's medium
// time style: hours, minutes and seconds, no date, no zone), for the views
// that list events.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qvn {

// `localeId` is an ICU or BCP 47 locale ("en_US", "zh-Hans"), `zoneId` an
// Olson zone ("UTC", "Europe/Berlin"). Any timestamp is accepted: moments
// beyond the calendar's range are shown as its first or last.
std::string timeOfDayText(std::int64_t secondsSince1970, std::string_view localeId, std::string_view zoneId);

// A moment's time of day as a view shows it; the shell's form reads the
// host's locale and zone, a test's names them.
using TimeOfDayFormat = std::function<std::string(std::int64_t secondsSince1970)>;

} // namespace qvn
