#pragma once
// One power assertion by which a process keeps the Mac from sleeping.

#include <cstdint>
#include <string>

namespace qvn {

struct SleepAssertion {
    std::int32_t pid = 0;
    std::string name;   // the owning process
    std::string held;   // "h:mm:ss", or "—" when the start is unknown
    std::string kind;   // the assertion type
    std::string reason; // the name or reason the owner gave

    // "<pid>:<kind>": one process holds at most one assertion of each kind.
    std::string id() const { return std::to_string(pid) + ":" + kind; }

    bool operator==(const SleepAssertion&) const = default;
};

} // namespace qvn
