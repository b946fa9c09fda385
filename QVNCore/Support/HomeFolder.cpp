/*
 * Finds the home folder from HOME, then the account's password entry, then "/", so the result is
 * never empty.
 */
#include "QVNCore/Support/HomeFolder.hpp"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace qvn {
namespace {

std::filesystem::path accountHome() {
    passwd account{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    // A return of 0 with found still null means that the user has no entry.
    if (::getpwuid_r(::getuid(), &account, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return {};
    // pw_dir points into buffer, so the path is copied out before buffer goes.
    return found->pw_dir == nullptr ? std::filesystem::path() : std::filesystem::path(found->pw_dir);
}

} // namespace

std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    const std::filesystem::path account = accountHome();
    return account.empty() ? std::filesystem::path("/") : account;
}

} // namespace qvn
