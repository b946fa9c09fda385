#pragma once
// The daemon's diagnostic lines: "[qvn-helper] <message>" on standard error,
// each in one write so lines of concurrent writers never interleave.

#include <string_view>

namespace qvn::helper {

void log(std::string_view message);

} // namespace qvn::helper
