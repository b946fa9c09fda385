// qvn-helper: the per-user daemon that switches system sleep and Low Power
// Mode through `sudo -n pmset` for the app, one command per connection.

#include "helper/HelperLog.hpp"
#include "helper/HelperOptions.hpp"
#include "helper/HelperServer.hpp"
#include "helper/TerminationSignals.hpp"
#include "platform/PlatformRoot.hpp"

#include <malloc.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace {

constexpr int kMallocArenas = 4;

// On this machine every command runs a stand-in from the platform root; a
// missing root would otherwise show only as launch errors naming macOS paths.
void logStandInFolder() {
    const std::filesystem::path root = qvn::platform::platformRoot();
    std::error_code error;
    const bool present = std::filesystem::is_directory(root, error);
    qvn::helper::log("stand-ins from " + root.string() + (present ? "" : " (missing: every command will fail)"));
}

} // namespace

int main(int argc, char** argv) {
    // A client that leaves during the reply must not end the daemon.
    std::signal(SIGPIPE, SIG_IGN);
    // Each worker thread would otherwise get a malloc arena of its own, and a
    // burst would leave a reservation of gigabytes behind; a few shared
    // arenas serve requests that allocate little.
    ::mallopt(M_ARENA_MAX, kMallocArenas);
    // An ignored SIGCHLD survives exec and would have the kernel reap our
    // commands before their status could be read.
    std::signal(SIGCHLD, SIG_DFL);

    const auto options = qvn::helper::parseHelperOptions(argc, argv);
    if (options.printVersion) {
        std::cout << "qvn-helper " << QVN_HELPER_VERSION << std::endl;
        return 0;
    }

    qvn::helper::TerminationSignals signals;
    ::umask(077);
    logStandInFolder();
    qvn::helper::HelperServer server(options.socketPath, options.isDefaultPath);
    if (!server.start()) return 1;

    signals.wait();
    server.stop();
    // Request threads may still be running; leave without running static
    // destructors under them.
    std::_Exit(0);
}
