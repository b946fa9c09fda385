/*
 * Converts a double of seconds since 1970 to and from other counts and ISO 8601 text. Formatting
 * floors the moment, splits it into a day and a second of that day, and turns the day count into a
 * date. Parsing reads digits from fixed columns, checks their ranges and runs the reverse day
 * count, after which the internet form also applies its fraction and offset. Doubles become
 * integers only through saturatingTruncate, and text that does not fit gives nothing instead of
 * throwing.
 */
#include "QVNCore/Support/TimeCodec.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace qvn {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

std::int64_t saturatingTruncate(double value) {
    if (std::isnan(value)) return 0;
    constexpr double beyond = 9223372036854775808.0; // 2^63
    // Casting a double outside the 64-bit range is undefined, so both ends are tested first. The
    // tests differ because 2^63 is just past the largest integer, while -2^63 is itself the
    // smallest and may be cast.
    if (value >= beyond) return std::numeric_limits<std::int64_t>::max();
    if (value < -beyond) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

struct CivilDate {
    std::int64_t year;
    int month;
    int day;
};

// Days since 1970-01-01 to the proleptic Gregorian date and back, in whole
// 400-year eras so that every 64-bit day count stays exact.
CivilDate civilFromDays(std::int64_t days) {
    // Moves day 0 to 0000-03-01. With years starting in March, a leap day is the last day of its
    // year and shifts no other month.
    days += 719468;
    // Division rounds toward zero, so a negative count is lowered by 146096 first to round down;
    // day -1 then falls in era -1 and dayOfEra stays within 0 to 146096.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    // Takes out the leap days passed so far, so that dividing by 365 does not overshoot on the
    // last day of a cycle. For 2000-02-29 dayOfEra is 146096, and (146096 - 100 + 4 - 1) / 365
    // gives 399, not 400.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March as 0, with 153 days to every five. Day of year 365 gives 1827 / 153
    // = 11, which is February, and the day 365 - 337 + 1 = 29.
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

std::int64_t daysFromCivil(CivilDate date) {
    // The reverse of civilFromDays: January and February count with the year that began the March
    // before.
    const std::int64_t year = date.year - (date.month <= 2 ? 1 : 0);
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (date.month > 2 ? date.month - 3 : date.month + 9) + 2) / 5 + date.day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

int daysInMonth(std::int64_t year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

void appendPadded(std::string& out, std::int64_t value, int width) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value < 0 ? -value : value).ptr;
    // The sign comes before the padding and outside the width, so year -5 at width 4 reads
    // "-0005".
    if (value < 0) out += '-';
    out.append(static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, width - (end - digits))), '0');
    out.append(digits, end);
}

// Reads `count` digits at `at` of `text`; nothing when any is not a digit.
std::optional<int> fixedDigits(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// "YYYY-MM-DDTHH:MM:SS", the first 19 characters of both forms, as seconds
// since 1970.
std::optional<std::int64_t> parseDateAndTime(std::string_view text) {
    const auto year = fixedDigits(text, 0, 4), month = fixedDigits(text, 5, 2), day = fixedDigits(text, 8, 2);
    const auto hour = fixedDigits(text, 11, 2), minute = fixedDigits(text, 14, 2), second = fixedDigits(text, 17, 2);
    // Must precede the separator checks: once the seconds were read, the text has at least 19
    // characters and the fixed positions below exist.
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':') return std::nullopt;
    // The month is checked before daysInMonth uses it as an index into its table.
    if (*month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month)) return std::nullopt;
    if (*hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
    return daysFromCivil({*year, *month, *day}) * kSecondsPerDay + *hour * 3600 + *minute * 60 + *second;
}

// ".250" and the like; the length of the fraction read (0 when none) and its value.
std::optional<std::pair<std::size_t, double>> parseFraction(std::string_view rest) {
    // No fraction is a success of length 0, but a "." without digits is a failure.
    if (rest.empty() || rest[0] != '.') return std::pair<std::size_t, double>{0, 0.0};
    std::size_t length = 1;
    while (length < rest.size() && rest[length] >= '0' && rest[length] <= '9') ++length;
    if (length == 1) return std::nullopt;
    double value = 0;
    std::from_chars(rest.data(), rest.data() + length, value);
    return std::pair{length, value};
}

// "Z" or "+HH:MM" / "-HH:MM", as the seconds to subtract to reach UTC.
std::optional<std::int64_t> parseOffset(std::string_view zone) {
    if (zone == "Z") return 0;
    if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':') return std::nullopt;
    const auto hours = fixedDigits(zone, 1, 2), minutes = fixedDigits(zone, 4, 2);
    if (!hours || !minutes || *hours > 23 || *minutes > 59) return std::nullopt;
    const std::int64_t seconds = *hours * 3600 + *minutes * 60;
    return zone[0] == '+' ? seconds : -seconds;
}

} // namespace

double secondsSince1970(std::chrono::system_clock::time_point time) {
    return std::chrono::duration<double>(time.time_since_epoch()).count();
}

double currentSecondsSince1970() {
    return secondsSince1970(std::chrono::system_clock::now());
}

std::int64_t wholeSecondsSince1970(double secondsSince1970) {
    return saturatingTruncate(secondsSince1970);
}

std::int64_t millisecondsSince1970(double secondsSince1970) {
    return saturatingTruncate(secondsSince1970 * 1000.0);
}

double secondsSince2001(double secondsSince1970) {
    return secondsSince1970 - kSecondsFrom1970To2001;
}

double secondsSince1970FromSecondsSince2001(double secondsSince2001) {
    return secondsSince2001 + kSecondsFrom1970To2001;
}

std::string formatIso8601(double secondsSince1970) {
    // Floors before the conversion, which truncates toward zero: -0.5 belongs to
    // 1969-12-31T23:59:59Z, not to the first second of 1970.
    const std::int64_t seconds = saturatingTruncate(std::floor(secondsSince1970));
    std::int64_t days = seconds / kSecondsPerDay;
    std::int64_t secondOfDay = seconds % kSecondsPerDay;
    // The remainder takes the sign of the seconds. For -1 the division gives day 0 and second -1,
    // corrected here to day -1 and second 86399.
    if (secondOfDay < 0) {
        secondOfDay += kSecondsPerDay;
        --days;
    }
    const CivilDate date = civilFromDays(days);
    std::string text;
    appendPadded(text, date.year, 4);
    text += '-';
    appendPadded(text, date.month, 2);
    text += '-';
    appendPadded(text, date.day, 2);
    text += 'T';
    appendPadded(text, secondOfDay / 3600, 2);
    text += ':';
    appendPadded(text, secondOfDay / 60 % 60, 2);
    text += ':';
    appendPadded(text, secondOfDay % 60, 2);
    text += 'Z';
    return text;
}

std::optional<double> parseIso8601(std::string_view text) {
    if (text.size() != 20 || text[19] != 'Z') return std::nullopt;
    const auto seconds = parseDateAndTime(text);
    if (!seconds) return std::nullopt;
    return static_cast<double>(*seconds);
}

std::optional<double> parseInternetDateTime(std::string_view text) {
    // The shortest form has 20 characters, "Z" included; the check also keeps substr(19) from
    // throwing.
    if (text.size() < 20) return std::nullopt;
    const auto seconds = parseDateAndTime(text);
    const auto fraction = parseFraction(text.substr(19));
    if (!seconds || !fraction) return std::nullopt;
    const auto offset = parseOffset(text.substr(19 + fraction->first));
    if (!offset) return std::nullopt;
    // For "2001-01-01T08:00:00.5+08:00" this is 978336000 - 28800 + 0.5 = 978307200.5.
    return static_cast<double>(*seconds - *offset) + fraction->second;
}

} // namespace qvn

