#pragma once
// The display forms of countdowns and memory amounts, the same under every
// locale.

#include <cstdint>
#include <string>

namespace qvn {

// "MM:SS" below an hour, "H:MM:SS" from then on (hours unbounded); "00:00"
// for zero and below.
std::string formatDuration(std::int64_t seconds);

// "N MB" below 1024 MB, else gigabytes with one decimal, "1.5 GB".
std::string formatMemory(std::int64_t megabytes);

// As "%.Nf" formats it in the C locale: "2.5", "-0.0", "3".
std::string formatFixed(double value, int decimals);

} // namespace qvn
