#pragma once
// The process's environment, read and changed under one lock. getenv beside
// a setenv on another thread reads freed memory, and worker threads read the
// home folder and the stand-in folders at any time; so every read of ours
// and every change (the snapshot tool's, a test fixture's) goes through here.

#include <optional>
#include <string>

namespace qvn::platform {

// The variable's value; nothing when it is not set.
std::optional<std::string> environmentValue(const char* name);

// The value when it is set and not empty.
std::optional<std::string> nonEmptyEnvironmentValue(const char* name);

// Sets the variable, or removes it for nothing.
void setEnvironmentValue(const char* name, const std::optional<std::string>& value);

} // namespace qvn::platform
