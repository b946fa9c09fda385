#pragma once
// What an installer command left behind: its exit status and its standard
// output and standard error run together, trimmed.

#include <cstdint>
#include <string>

namespace qvn {

struct CommandResult {
    std::int32_t status = 0;
    std::string output;

    bool ok() const { return status == 0; }
    bool operator==(const CommandResult&) const = default;
};

} // namespace qvn
