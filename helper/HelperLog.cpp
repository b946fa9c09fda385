/*
 * Builds the line first and writes straight to the descriptor, past any stream buffer, dropping
 * the result.
 */
#include "helper/HelperLog.hpp"

#include <unistd.h>

#include <string>

namespace qvn::helper {

void log(std::string_view message) {
    const std::string line = "[qvn-helper] " + std::string(message) + "\n";
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, line.data(), line.size());
}

} // namespace qvn::helper
