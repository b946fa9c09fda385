#pragma once
// The current user's home folder, where the system's per-user files live.

#include <filesystem>
#include <optional>
#include <string>

namespace qvn::platform {

// $HOME when set and not empty (tests point it at a temporary folder), else
// the account's home folder, else "/". Read afresh at every call.
std::filesystem::path homeFolder();

// The home folder of the account named `userName`, nothing when there is no
// such account or it has no home folder.
std::optional<std::filesystem::path> homeFolderOfUser(const std::string& userName);

} // namespace qvn::platform
