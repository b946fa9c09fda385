#include "QVNCore/Support/SetAside.hpp"

#include "QVNCore/Support/FileReading.hpp"
#include "QVNCore/Support/Log.hpp"
#include "QVNCore/Support/TimeCodec.hpp"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fcntl.h>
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

std::filesystem::path candidate(const std::filesystem::path& file, const std::string& base, int attempt) {
    std::string name = base;
    if (attempt > 1) {
        char digits[12];
        name += '-';
        name.append(digits, std::to_chars(digits, digits + sizeof digits, attempt).ptr);
    }
    std::filesystem::path target = file;
    target.replace_filename(name);
    return target;
}

// Moves `file` to `target` unless something is there already; 0 or an
// error number. Where the file system cannot rename without replacing, a
// hard link followed by removing the old name gives the same guarantee.
int moveWithoutReplacing(const std::filesystem::path& file, const std::filesystem::path& target) {
    if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (::link(file.c_str(), target.c_str()) != 0) return errno;
    return ::unlink(file.c_str()) == 0 ? 0 : errno;
}

} // namespace

std::filesystem::path setAside(const std::filesystem::path& file, std::string_view label, double secondsSince1970) {
    const std::string base =
        file.filename().string() + "." + std::string(label) + "-" + compactStamp(secondsSince1970);
    for (int attempt = 1; attempt <= kMaximumAttempts; ++attempt) {
        const std::filesystem::path target = candidate(file, base, attempt);
        const int error = moveWithoutReplacing(file, target);
        if (error == 0) return target;
        if (error != EEXIST) {
            throw std::system_error(error, std::generic_category(), "Could not set aside " + file.string());
        }
    }
    throw std::system_error(EEXIST, std::generic_category(), "Could not set aside " + file.string());
}

void setAsideUnreadable(const std::filesystem::path& file, std::string_view what, std::string_view reason) {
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

std::optional<std::string> readStoreFile(const std::filesystem::path& location, std::string_view what) {
    std::error_code missing;
    if (!std::filesystem::exists(std::filesystem::symlink_status(location, missing))) return std::nullopt;
    try {
        return readWholeFile(location);
    } catch (const std::system_error& error) {
        setAsideUnreadable(location, what, error.code().message());
        return std::nullopt;
    }
}

} // namespace qvn
