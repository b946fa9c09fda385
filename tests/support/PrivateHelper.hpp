#pragma once
// The real qvn-helper serving a private socket for the length of a test,
// with the account's pmset rule in the test's platform root so that its
// DISABLE and ENABLE switch the root's simulated sleep.

#include "support/ChildGroup.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace qvn::testing {

class PrivatePlatform;

class PrivateHelper {
public:
    // Returns once the helper answers on the socket; throws when it does not.
    PrivateHelper(const PrivatePlatform& platform, std::filesystem::path socket);

    const std::filesystem::path& socket() const { return socket_; }
    pid_t pid() const { return process_->pid(); }

private:
    std::filesystem::path socket_;
    std::unique_ptr<ChildGroup> process_;
};

// "SleepDisabled" as the root's pmset -g prints it.
std::optional<std::string> pmsetSleepDisabled();

} // namespace qvn::testing
