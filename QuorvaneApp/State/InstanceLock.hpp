#pragma once
// One app per configuration folder. The app that runs on a folder holds an
// exclusive lock on its app.lock for as long as its process lives; the
// kernel lets go when the process ends, however it ends, so the lock of an
// app that crashed or was killed is free for the next start. The file also
// names the holder's pid, for the messages of a start that finds it held.

#include "platform/Descriptors.hpp"

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace qvn {

class InstanceLock {
public:
    enum class Claim {
        held,           // this process runs the folder's app
        heldElsewhere,  // another live process does
        unavailable,    // the lock file could not be opened or locked
    };

    // Tries once, without waiting. Makes the folder (0700) when it is
    // missing; writes the file only once the lock is this process's.
    static InstanceLock take(const std::filesystem::path& configFolder);

    Claim claim() const { return claim_; }
    // The pid the holder wrote; heldElsewhere only, and only once written.
    std::optional<pid_t> holder() const { return holder_; }
    // Why the lock could not be had; unavailable only.
    const std::string& failure() const { return failure_; }

private:
    InstanceLock(Claim claim, platform::FileDescriptor file) : claim_(claim), file_(std::move(file)) {}

    Claim claim_;
    // Open while held; closing it lets go.
    platform::FileDescriptor file_;
    std::optional<pid_t> holder_;
    std::string failure_;
};

} // namespace qvn
