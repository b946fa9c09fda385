#pragma once
// The time encodings of the system's files and messages. A moment is held as
// a double of seconds since 1970-01-01T00:00:00Z (fraction kept), the way
// the files count; every other form converts from and to it.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qvn {

// 2001-01-01T00:00:00Z, the reference date of the Focus files.
inline constexpr double kSecondsFrom1970To2001 = 978307200.0;

double secondsSince1970(std::chrono::system_clock::time_point time);
double currentSecondsSince1970();

// Truncated toward zero. A value beyond the signed 64-bit range saturates and
// a NaN gives 0, so no clock reading can make the conversion undefined.
std::int64_t wholeSecondsSince1970(double secondsSince1970);
// Seconds times 1000, truncated toward zero, saturating like the above.
std::int64_t millisecondsSince1970(double secondsSince1970);

double secondsSince2001(double secondsSince1970);
double secondsSince1970FromSecondsSince2001(double secondsSince2001);

// "2026-12-14T05:52:54Z": UTC, whole seconds (the second that contains the
// moment), literal "Z".
std::string formatIso8601(double secondsSince1970);

// Exactly the form formatIso8601 writes; a fraction, an offset, a lower-case
// letter or an impossible date gives nothing.
std::optional<double> parseIso8601(std::string_view text);

// An internet date-time: the form above with an optional fraction of any
// length and either "Z" or an offset such as "+08:00".
std::optional<double> parseInternetDateTime(std::string_view text);

} // namespace qvn
