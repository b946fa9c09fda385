#pragma once
// Times of day as the views show them: in the host's locale (its standard
// time format, with seconds) and in its time zone.

#include <cstdint>
#include <string>

namespace qvn {

std::string hostTimeOfDay(std::int64_t secondsSince1970);

} // namespace qvn
