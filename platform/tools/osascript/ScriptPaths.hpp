#pragma once
// The absolute paths of a shell script, moved onto this machine. A script
// that osascript runs "with administrator privileges" acts as root, so every
// path in it must land in the platform root, the home folder or the
// temporary folder: one that the mapping refuses, or that would reach any
// other place of the machine (its /etc, say), refuses the whole script.

#include "platform/PathMapping.hpp"

#include <string>
#include <string_view>
#include <variant>

namespace qvn::osascript {

struct Refusal {
    std::string reason;
};

// The script with each absolute path replaced by its local place, or why it
// may not run. A path starts with "/" at the start of a word (after a
// space, a quote, "=", a bracket or an operator) and runs to the next such
// character, so "$work/rule" stays as it is.
std::variant<std::string, Refusal> mapScriptPaths(std::string_view script, const platform::PathMapping& mapping);

} // namespace qvn::osascript
