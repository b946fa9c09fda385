/*
 * Finds home folders through the environment and the account database. The reentrant passwd calls
 * report an unknown account as success with a null result, so the return code and the result
 * pointer are checked apart, the latter in homeOf.
 */
#include "platform/HomeFolder.hpp"

#include "platform/Environment.hpp"

#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace qvn::platform {
namespace {

constexpr std::size_t kAccountBufferSize = 16384;

std::filesystem::path homeOf(const passwd* found) {
    return found == nullptr || found->pw_dir == nullptr ? std::filesystem::path() : std::filesystem::path(found->pw_dir);
}

std::filesystem::path accountHome() {
    passwd account{};
    passwd* found = nullptr;
    std::vector<char> buffer(kAccountBufferSize);
    if (::getpwuid_r(::getuid(), &account, buffer.data(), buffer.size(), &found) != 0) return {};
    // `pw_dir` points into `buffer`, so the path is copied out while the buffer still lives.
    return homeOf(found);
}

} // namespace

std::filesystem::path homeFolder() {
    if (std::optional<std::string> home = nonEmptyEnvironmentValue("HOME")) return *home;
    const std::filesystem::path account = accountHome();
    return account.empty() ? std::filesystem::path("/") : account;
}

std::optional<std::filesystem::path> homeFolderOfUser(const std::string& userName) {
    passwd account{};
    passwd* found = nullptr;
    std::vector<char> buffer(kAccountBufferSize);
    if (::getpwnam_r(userName.c_str(), &account, buffer.data(), buffer.size(), &found) != 0) return std::nullopt;
    std::filesystem::path home = homeOf(found);
    // homeOf gives an empty path for a missing account and for an empty folder entry alike.
    if (home.empty()) return std::nullopt;
    return home;
}

} // namespace qvn::platform
