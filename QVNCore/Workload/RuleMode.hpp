#pragma once
// The scheduling mode a per-app or per-agent rule carries. The absence of a
// rule is not a mode: callers hold an optional.

#include "QVNCore/Support/EnumTexts.hpp"

#include <string>
#include <sys/types.h>
#include <vector>

namespace qvn {

// `automatic` is stored as "auto": eco in the background, full in front.
enum class RuleMode { full, eco, automatic, boost };

template <>
struct EnumTexts<RuleMode> {
    static constexpr std::array<EnumText<RuleMode>, 4> cases{{
        {RuleMode::full, "full"},
        {RuleMode::eco, "eco"},
        {RuleMode::automatic, "auto"},
        {RuleMode::boost, "boost"},
    }};
};

// Full and boost leave the process out of the background band.
constexpr bool isFullLike(RuleMode mode) { return mode == RuleMode::full || mode == RuleMode::boost; }

// What `taskpolicy` is given to put one process into the mode; the pid is
// always last, after "-p".
std::vector<std::string> taskpolicyArguments(RuleMode mode, pid_t pid);

} // namespace qvn
