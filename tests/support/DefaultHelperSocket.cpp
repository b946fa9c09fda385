/*
 * Finds out whether a socket is served by connecting to it, and uses the same probe to see that a
 * removed helper has let go of its socket.
 */
#include "support/DefaultHelperSocket.hpp"

#include "QVNCore/KeepAwake/HelperInstaller.hpp"
#include "QVNCore/KeepAwake/HelperProtocol.hpp"
#include "QVNCore/Socket/UnixSocketAddress.hpp"
#include "QVNCore/KeepAwake/ProcessCommandRunner.hpp"
#include "support/ProcessWait.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace qvn::testing {

bool somethingListens(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const auto address = unixSocketAddress(path);
    // A socket file left behind by a dead server refuses the connection, so it counts as not
    // listening.
    const bool connected =
        fd >= 0 && address && ::connect(fd, reinterpret_cast<const sockaddr*>(&address->address), address->length) == 0;
    if (fd >= 0) ::close(fd);
    return connected;
}

bool bootOutInstalledHelper() {
    // The command's own result is not looked at; the answer comes from the socket alone.
    ProcessCommandRunner().run("/bin/launchctl",
                               {"bootout", "gui/" + std::to_string(::getuid()) + "/" + HelperInstaller::currentLabel});
    return waitUntil([] { return !somethingListens(HelperInstaller::defaultSocket); }, std::chrono::seconds(10));
}

} // namespace qvn::testing
