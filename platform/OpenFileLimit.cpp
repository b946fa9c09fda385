#include "platform/OpenFileLimit.hpp"

#include <filesystem>
#include <iterator>
#include <system_error>

namespace qvn::platform {
namespace {

// The one record of the limit the process started with. It mirrors the
// process-wide limit itself: written once at start, before any thread, and
// only read after that.
std::optional<rlim_t> softLimitAtStart;

} // namespace

bool raiseOpenFileLimit() {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0) return false;
    if (files.rlim_cur == files.rlim_max) return true;
    const rlim_t found = files.rlim_cur;
    files.rlim_cur = files.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &files) != 0) return false;
    softLimitAtStart = found;
    return true;
}

std::optional<rlimit> childOpenFileLimit() {
    rlimit files{};
    if (!softLimitAtStart || ::getrlimit(RLIMIT_NOFILE, &files) != 0) return std::nullopt;
    if (*softLimitAtStart < files.rlim_cur) files.rlim_cur = *softLimitAtStart;
    return files;
}

rlim_t openFileLimit() {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0) return RLIM_INFINITY;
    return files.rlim_cur;
}

std::optional<std::size_t> openDescriptorCount() {
    std::error_code error;
    const std::filesystem::directory_iterator entries("/proc/self/fd", error);
    if (error) return std::nullopt;
    // Less the one the listing itself holds open.
    const auto count = static_cast<std::size_t>(std::distance(begin(entries), end(entries)));
    return count > 0 ? count - 1 : 0;
}

} // namespace qvn::platform
