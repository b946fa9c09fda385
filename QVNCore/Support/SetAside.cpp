#include "QVNCore/Support/SetAside.hpp"

#include "QVNCore/Support/Log.hpp"
#include "QVNCore/Support/TimeCodec.hpp"
#include "platform/StateFiles.hpp"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <system_error>

namespace qvn {
namespace {

constexpr int kMaximumAttempts = 1000;

// "2026-12-14T05:52:54Z" as "20261214T055254Z": no characters that some
// file browsers treat specially.
std::string compactStamp(double secondsSince1970) {
    std::string stamp;
    for (const char c : formatIso8601(secondsSince1970)) {
        if (c != '-' && c != ':') stamp += c;
    }
    return stamp;
}

StateLocation candidate(const StateLocation& file, const std::string& base, int attempt) {
    std::string name = base;
    if (attempt > 1) {
        char digits[12];
        name += '-';
        name.append(digits, std::to_chars(digits, digits + sizeof digits, attempt).ptr);
    }
    return file.sibling(name);
}

// Moves `file` to `target` unless something is there already; 0 or an
// error number. Where the file system cannot rename without replacing, a
// hard link followed by removing the old name gives the same guarantee.
int moveWithoutReplacing(const platform::FileAt& file, const platform::FileAt& target) {
    const char* from = file.name.c_str();
    const char* to = target.name.c_str();
    if (::renameat2(file.folder, from, target.folder, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (::linkat(file.folder, from, target.folder, to, 0) != 0) return errno;
    return ::unlinkat(file.folder, from, 0) == 0 ? 0 : errno;
}

} // namespace

std::filesystem::path setAside(const StateLocation& file, std::string_view label, double secondsSince1970) {
    const std::string base =
        file.filename().string() + "." + std::string(label) + "-" + compactStamp(secondsSince1970);
    for (int attempt = 1; attempt <= kMaximumAttempts; ++attempt) {
        const StateLocation target = candidate(file, base, attempt);
        const int error = moveWithoutReplacing(file.at(), target.at());
        if (error == 0) return target.path();
        if (error != EEXIST) {
            throw std::system_error(error, std::generic_category(), "Could not set aside " + file.string());
        }
    }
    throw std::system_error(EEXIST, std::generic_category(), "Could not set aside " + file.string());
}

void setAsideUnreadable(const StateLocation& file, std::string_view what, std::string_view reason) {
    std::string line = "[QVN] ";
    try {
        const auto kept = setAside(file, "unreadable", currentSecondsSince1970());
        line += "kept the unreadable " + std::string(what) + " as " + kept.string() + " (" + std::string(reason) +
                ")";
    } catch (const std::system_error& error) {
        if (error.code() == std::errc::no_such_file_or_directory) return;  // nothing left to protect
        line += "could not keep the unreadable " + std::string(what) + " aside: " + std::string(error.what()) +
                " (" + std::string(reason) + ")";
    }
    logLine(line);
}

std::optional<std::string> readStoreFile(const StateLocation& location, std::string_view what) {
    const platform::FileAt file = location.at();
    struct stat status {};
    if (::fstatat(file.folder, file.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    std::string bytes;
    if (const int error = platform::readStateFile(file, bytes); error != 0) {
        setAsideUnreadable(location, what, std::generic_category().message(error));
        return std::nullopt;
    }
    return bytes;
}

} // namespace qvn
