/*
 * Starts the built helper on a private socket and holds the constructor until a STATUS exchange
 * succeeds. The sudoers rule is written into the platform root before the process starts, so it is
 * there from the helper's first request on.
 */
#include "support/PrivateHelper.hpp"

#include "QVNCore/Async/ManualExecutor.hpp"
#include "QVNCore/KeepAwake/HelperClient.hpp"
#include "QVNCore/KeepAwake/HelperInstaller.hpp"
#include "QVNCore/KeepAwake/HelperProtocol.hpp"
#include "QVNCore/Process/BoundedProcess.hpp"
#include "support/PrivatePlatform.hpp"

#include <pwd.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace qvn::testing {

PrivateHelper::PrivateHelper(const PrivatePlatform& platform, std::filesystem::path socket) : socket_(std::move(socket)) {
    namespace fs = std::filesystem;
    // Joining an absolute path would replace the root, so the leading slash is dropped first.
    platform.writeRootFile(fs::path(HelperInstaller::pmsetSudoers).relative_path(),
                           HelperInstaller::pmsetRule(::getpwuid(::getuid())->pw_name),
                           fs::perms::owner_read | fs::perms::group_read);
    process_ = std::make_unique<ChildGroup>(
        std::vector<std::string>{QVN_BUILD_BIN_DIR "/qvn-helper", "--socket", socket_.string()});
    ManualExecutor blocking;
    const HelperClient client(blocking, socket_.string());
    const bool answering = waitUntil([&] {
        // A failed exchange only means "not yet" while the helper is starting, so it leads to
        // another try.
        try {
            client.exchange("STATUS");
            return true;
        } catch (const std::exception&) {
            return false;
        }
    });
    if (!answering) throw std::runtime_error("qvn-helper did not answer");
}

std::optional<std::string> pmsetSleepDisabled() {
    return pmsetValue(BoundedProcess::run("/usr/bin/pmset", {"-g"}, 10).stdoutText, "SleepDisabled");
}

} // namespace qvn::testing
