#pragma once
// One app per configuration folder. The app that runs on a folder holds an
// exclusive lock on its app.lock and on the folder itself for as long as its
// process lives; the kernel lets go when the process ends, however it ends,
// so the locks of an app that crashed or was killed are free for the next
// start. app.lock also names the holder's pid, for the messages of a start
// that finds it held. The folder's own lock is what still holds when
// app.lock cannot be used: replaced by a folder or a link, left by a run of
// another account, or not to be made in a read-only folder.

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
        unavailable,    // neither app.lock nor the folder could be locked
    };

    // Tries once, without waiting. Makes the folder (0700) when it is
    // missing; writes app.lock only once both locks are this process's.
    // Follows no link at app.lock and takes only a plain file of this
    // account.
    static InstanceLock take(const std::filesystem::path& configFolder);

    Claim claim() const { return claim_; }
    // The pid the holder wrote in app.lock; heldElsewhere only, and only
    // once written.
    std::optional<pid_t> holder() const { return holder_; }
    // Why app.lock could not be used, also when the folder's lock answered
    // in its place; empty when it could.
    const std::string& failure() const { return failure_; }

private:
    explicit InstanceLock(Claim claim) : claim_(claim) {}

    Claim claim_;
    // Both open while held; closing them lets go.
    platform::FileDescriptor file_;
    platform::FileDescriptor folder_;
    std::optional<pid_t> holder_;
    std::string failure_;
};

} // namespace qvn
