/*
 * Asks the kernel through libproc for a process's directory info and turns the path into valid
 * text.
 */
#include "QVNCore/Agents/ProcessCwd.hpp"

#include "QVNCore/Support/Text.hpp"
#include "platform/Libproc.hpp"

#include <cstring>

namespace qvn {

std::optional<std::string> LibprocProcessCwd::cwd(pid_t pid) const {
    if (pid < 2) return std::nullopt;
    platform::VnodePathInfo info{};
    // The call returns the number of bytes filled in, so anything but the full struct is a
    // failure.
    if (platform::proc_pidinfo(pid, platform::PROC_PIDVNODEPATHINFO, 0, &info, sizeof info) != sizeof info) {
        return std::nullopt;
    }
    const char* path = info.pvi_cdir.vip_path;
    // Bounded by the buffer, so the scan cannot run past it.
    const std::size_t length = ::strnlen(path, sizeof info.pvi_cdir.vip_path);
    if (length == 0) return std::nullopt;
    return decodeUtf8Lossy(std::string_view(path, length));
}

} // namespace qvn
