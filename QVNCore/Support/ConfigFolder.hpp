#pragma once
// The folder that holds the configuration and every other state file of the
// system (config.json, the rules, the applied modes, the decision log).

#include <filesystem>

namespace qvn {

inline constexpr const char* kConfigDirVariable = "QVN_CONFIG_DIR";

// $QVN_CONFIG_DIR when that is set and not empty, else "Library/Application
// Support/quorvane-app" of the home folder. The variable is read at every
// call; nothing is created.
std::filesystem::path configFolder();

} // namespace qvn
