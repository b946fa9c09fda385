/*
 * Formats one moment through ICU, creating the formatter anew on each call, and returns the text
 * as UTF-8.
 */
#include "QuorvaneApp/State/TimeOfDay.hpp"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

namespace qvn {
namespace {

// ICU's calendar covers about ±5.8 million years around 1970.
constexpr double kEarliestMillis = -184303902528000000.0;
constexpr double kLatestMillis = 183882168921600000.0;

} // namespace

std::string timeOfDayText(std::int64_t secondsSince1970, std::string_view localeId, std::string_view zoneId) {
    // Takes "en_US" and "zh-Hans" alike.
    const icu::Locale locale(std::string(localeId).c_str());
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, locale));
    // ICU may have no formatter to give; the result is then an empty string.
    if (!format) return {};
    // The formatter takes ownership of the zone. ICU answers an unknown id with a zone that
    // behaves like GMT, not with null.
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneId)));
    // Multiplying as double avoids 64-bit overflow: the largest timestamp becomes about 9.2e21 and
    // is clamped to the latest moment.
    const double millis = std::clamp(static_cast<double>(secondsSince1970) * 1000.0, kEarliestMillis, kLatestMillis);
    icu::UnicodeString text;
    format->format(millis, text);
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

} // namespace qvn
