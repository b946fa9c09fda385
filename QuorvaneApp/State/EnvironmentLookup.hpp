#pragma once
// Reads one environment variable: its value, or nothing when it is not set.
// The app reads its launch modes and switches through one of these, so
// tests give a table instead of changing the process's environment.

#include <functional>
#include <optional>
#include <string>

namespace qvn {

using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

// The process's own environment.
EnvironmentLookup processEnvironment();

} // namespace qvn
