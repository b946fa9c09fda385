#pragma once
// `pmset -g assertions`: the power assertions of the shared registry (see
// platform/PowerAssertions.hpp) in the lines macOS prints, one line per
// assertion under "Listed by owning process:".

#include "PmsetTool.hpp"

#include "platform/PowerAssertions.hpp"

#include <string>
#include <vector>

namespace qvn::pmset {

// `now` and the entries' creation times in seconds since 1970.
std::string assertionsReport(const std::vector<platform::PowerAssertionEntry>& entries, double now);

int printAssertions(const Arguments& arguments); // -g assertions

} // namespace qvn::pmset
