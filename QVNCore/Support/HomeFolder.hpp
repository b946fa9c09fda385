#pragma once
// The current user's home folder, where the system's per-user files live.

#include <filesystem>

namespace qvn {

// $HOME when set and not empty (tests point it at a temporary folder), else
// the account's home folder, else "/". Read afresh at every call.
std::filesystem::path homeFolder();

} // namespace qvn
