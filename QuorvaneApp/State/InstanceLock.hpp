#pragma once
// One app per configuration folder, whatever happens to the folder. The app
// that runs on a folder holds three exclusive locks for as long as its
// process lives; the kernel lets go when the process ends, however it ends,
// so the locks of an app that crashed or was killed are free for the next
// start:
//
// - a lock file named after the folder's path, in a private folder of this
//   account outside the configuration folder (namesFolder). It keeps its
//   name when the folder is replaced, linked elsewhere or removed, so a
//   start on that path is still refused while the app runs. Only this
//   account can make that folder: one that another account made first
//   would let it take the lock by name, or keep this account from it;
// - app.lock in the folder, and the folder itself, which hold for every
//   name of the folder (links, another spelling of its path). The folder's
//   own lock is what still holds when app.lock cannot be used: replaced by
//   a folder or a link, left by a run of another account, or not to be
//   made in a read-only folder.
//
// The lock files name the holder (its pid, the folder it locked, whether it
// is the headless install, what its control API does) for the messages of
// a start that finds them held.

#include "QVNCore/Support/HeldFolder.hpp"
#include "platform/Descriptors.hpp"

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qvn {

// A folder as the file system names it, whatever its path.
struct FolderIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FolderIdentity&) const = default;

    // The folder at `path` now; none when there is none.
    static std::optional<FolderIdentity> at(const std::filesystem::path& path);
};

// What the app that holds a folder's lock tells a start that finds it held.
struct LockHolder {
    std::optional<pid_t> pid;
    // The folder it locked, wherever that is now.
    std::optional<FolderIdentity> folder;
    // The headless install pass, which serves no control API.
    bool headless = false;
    // What its control API does, as it last told: a socket missing while it
    // listens was removed, not yet made or already closed.
    enum class ControlAPI {
        unsettled, // starting or quitting
        listening,
        off,
    };
    ControlAPI control = ControlAPI::unsettled;
    bool operator==(const LockHolder&) const = default;
};

class InstanceLock {
public:
    enum class Claim {
        held,           // this process runs the folder's app
        heldElsewhere,  // another live process does
        unavailable,    // neither app.lock nor the folder could be locked
    };

    // Tries once, without waiting. A lock by the folder's name that is held
    // elsewhere answers before the folder is looked at; otherwise makes the
    // folder (0700) when it is missing, and writes the lock files only once
    // the locks are this process's. Follows no link at a lock file and takes
    // only a plain file of this account. `runtimeFolder` is this account's
    // runtime folder ($XDG_RUNTIME_DIR), when it has one.
    static InstanceLock take(const std::filesystem::path& configFolder, bool headless = false,
                             const std::optional<std::filesystem::path>& runtimeFolder = runtimeFolderNamed());

    // The folder of locks by name, made 0700 when missing: "qvn-locks" in
    // the runtime folder when that is a private folder of this account (not
    // a link, its own, 0700), else ".qvn-locks" beside the configuration
    // folder when the folder above it is this account's and nobody else
    // may write in it. A folder already there must be a private folder of
    // this account. Why none of them can be used otherwise.
    struct NamesFolder {
        std::optional<std::filesystem::path> path;
        std::string failure;
    };
    static NamesFolder namesFolder(const std::filesystem::path& configFolder,
                                   const std::optional<std::filesystem::path>& runtimeFolder);
    static std::optional<std::filesystem::path> runtimeFolderNamed();

    InstanceLock(InstanceLock&&) noexcept = default;
    InstanceLock& operator=(InstanceLock&&) noexcept = default;
    // Removes the lock files by name it holds: the next start makes its own.
    ~InstanceLock();

    Claim claim() const { return claim_; }
    // What the holder wrote of itself; heldElsewhere only, and only once
    // written.
    const LockHolder& holder() const { return holder_; }
    // Why app.lock could not be used, also when the folder's own lock
    // answered in its place; empty when it could.
    const std::string& failure() const { return failure_; }
    // Writes what this holder's control API does into its lock files, for
    // the starts that find them held; held only.
    void tellControlAPI(LockHolder::ControlAPI state);
    // Why no lock by the folder's name could be taken: then nothing keeps a
    // second app from a folder that took this one's place. Empty when it
    // could.
    const std::string& namesFailure() const { return namesFailure_; }
    // The folder this process locked, reached through its descriptor: files
    // made from it land in it wherever it is moved, and fail once it was
    // removed, never in a folder that took its place. None when the folder
    // itself could not be locked.
    std::shared_ptr<const HeldFolder> heldFolder() const { return folder_; }

private:
    struct NameLock {
        std::filesystem::path path;
        platform::FileDescriptor file;
    };

    explicit InstanceLock(Claim claim) : claim_(claim) {}
    void writeRecords() const;

    Claim claim_;
    // Open while held; closing them lets go.
    std::vector<NameLock> names_;
    platform::FileDescriptor file_;
    // Holds the folder's own lock.
    std::shared_ptr<const HeldFolder> folder_;
    LockHolder holder_;
    // What this process wrote of itself, while it holds the locks.
    LockHolder own_;
    std::string failure_;
    std::string namesFailure_;
};

} // namespace qvn
