#pragma once
// Every system symbol a view draws is named as a literal inside symbolName
// and nowhere else, so one scan of the sources finds them all and a test can
// check that each has a picture in the symbol registry.

#include <string_view>

namespace qvn {

constexpr std::string_view symbolName(std::string_view name) { return name; }

} // namespace qvn
