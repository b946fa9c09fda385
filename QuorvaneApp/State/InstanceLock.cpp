#include "QuorvaneApp/State/InstanceLock.hpp"

#include "QVNCore/Support/Folders.hpp"
#include "platform/Environment.hpp"
#include "platform/Posix.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <sstream>
#include <string_view>
#include <system_error>
#include <utility>

namespace qvn {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLockName = "app.lock";
// A holder that lets go removes its lock file by name; a start that locked
// the file in that moment tries again on the one that takes its place.
constexpr int kNameTries = 3;

void addFailure(std::string& failures, const std::string& failure) {
    if (failure.empty()) return;
    if (!failures.empty()) failures += "; ";
    failures += failure;
}

FolderIdentity identityOf(const struct stat& status) {
    return FolderIdentity{status.st_dev, status.st_ino};
}

constexpr const char* kListening = "control listening";
constexpr const char* kControlOff = "control off";

// The lines "<pid>", "folder <device> <inode>", for the headless install
// "headless", and "control listening" or "control off" once its control
// API has settled.
std::string holderRecord(const LockHolder& holder) {
    std::string record = std::to_string(holder.pid.value_or(0)) + "\n";
    if (holder.folder) {
        record += "folder " + std::to_string(holder.folder->device) + " " + std::to_string(holder.folder->inode) + "\n";
    }
    if (holder.headless) record += "headless\n";
    if (holder.control == LockHolder::ControlAPI::listening) record += std::string(kListening) + "\n";
    if (holder.control == LockHolder::ControlAPI::off) record += std::string(kControlOff) + "\n";
    return record;
}

template <typename Number>
std::optional<Number> numberIn(std::string_view text) {
    Number number{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

LockHolder holderIn(int fd) {
    LockHolder holder;
    std::string text;
    if (::lseek(fd, 0, SEEK_SET) != 0 || platform::readToEnd(fd, text) != 0) return holder;
    std::istringstream lines(text);
    std::string line;
    if (std::getline(lines, line) && !lines.eof()) {
        const std::optional<pid_t> pid = numberIn<pid_t>(line);
        if (pid && *pid > 0) holder.pid = pid;
    }
    while (std::getline(lines, line)) {
        if (line == "headless") holder.headless = true;
        if (line == kListening) holder.control = LockHolder::ControlAPI::listening;
        if (line == kControlOff) holder.control = LockHolder::ControlAPI::off;
        std::istringstream words(line);
        std::string word;
        std::uintmax_t device = 0;
        std::uintmax_t inode = 0;
        if (words >> word >> device >> inode && word == "folder") {
            holder.folder = FolderIdentity{static_cast<dev_t>(device), static_cast<ino_t>(inode)};
        }
    }
    return holder;
}

void writeRecord(int fd, const std::string& record) {
    if (::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0) platform::writeAll(fd, record);
}

// 0, or the error that kept the lock.
int lockExclusively(int fd) {
    return platform::retryAfterSignal([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) == 0 ? 0 : errno;
}

// A lock file open for reading and writing, or closed with `failure` saying
// why. A link is not followed: through it, a lock would guard whatever file
// it names. A file of another account is left alone, even where this
// process could open it (as root): the app of that account may rely on it.
platform::FileDescriptor openLockFile(const fs::path& path, std::string& failure) {
    platform::FileDescriptor file(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
    if (!file.isOpen()) {
        const int error = errno;
        if (error == ELOOP) {
            addFailure(failure, path.string() + ": a link, which is not followed");
        } else if (error == EISDIR) {
            addFailure(failure, path.string() + ": not a plain file");
        } else {
            addFailure(failure, path.string() + ": " + platform::errorText(error));
        }
        return {};
    }
    struct stat status{};
    if (::fstat(file.get(), &status) != 0) {
        addFailure(failure, path.string() + ": " + platform::errorText(errno));
        return {};
    }
    if (!S_ISREG(status.st_mode)) {
        addFailure(failure, path.string() + ": not a plain file");
        return {};
    }
    if (status.st_uid != ::geteuid()) {
        addFailure(failure, path.string() + ": belongs to another account (uid " + std::to_string(status.st_uid) + ")");
        return {};
    }
    return file;
}

// True when `path` still names the file open at `fd`.
bool stillNames(const fs::path& path, int fd) {
    struct stat named{};
    struct stat open{};
    return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 && named.st_dev == open.st_dev &&
           named.st_ino == open.st_ino;
}

// Why `folder` is not a folder of this account that nobody else may write
// in; none when it is. `status` is its own (lstat) or where it leads (stat).
std::optional<std::string> unsafeFolder(const fs::path& folder, const struct stat& status, mode_t forbidden) {
    if (!S_ISDIR(status.st_mode)) return folder.string() + ": not a folder";
    if (status.st_uid != ::geteuid()) {
        return folder.string() + ": belongs to another account (uid " + std::to_string(status.st_uid) + ")";
    }
    if ((status.st_mode & forbidden) != 0) return folder.string() + ": other accounts may change it";
    return std::nullopt;
}

// A private folder of this account: made 0700 when missing, and not a link.
std::optional<std::string> privateFolderFailure(const fs::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return folder.string() + ": " + platform::errorText(errno);
    struct stat status{};
    if (::lstat(folder.c_str(), &status) != 0) return folder.string() + ": " + platform::errorText(errno);
    if (S_ISLNK(status.st_mode)) return folder.string() + ": a link, which is not followed";
    return unsafeFolder(folder, status, 077);
}

// The runtime folder is the session's own: a link or a folder others may
// enter is not that.
std::optional<std::string> runtimeFolderFailure(const fs::path& runtime) {
    struct stat status{};
    if (::lstat(runtime.c_str(), &status) != 0) return runtime.string() + ": " + platform::errorText(errno);
    if (S_ISLNK(status.st_mode)) return runtime.string() + ": a link, which is not followed";
    return unsafeFolder(runtime, status, 077);
}

// The folder above the configuration folder, made as the configuration
// folder's would be; others may read it, but not add or rename what is in
// it.
std::optional<std::string> parentFolderFailure(const fs::path& parent) {
    createFolders(parent, 0700);
    struct stat status{};
    if (::stat(parent.c_str(), &status) != 0) return parent.string() + ": " + platform::errorText(errno);
    return unsafeFolder(parent, status, 022);
}

// The folder's path as a start spells it, made absolute, and the path with
// every link resolved when that differs: a start by either name finds the
// lock. The spelled one outlives a folder replaced by a link.
std::vector<std::string> namesOf(const fs::path& folder) {
    std::error_code error;
    fs::path spelled = fs::absolute(folder, error).lexically_normal();
    if (!spelled.has_filename() && spelled.has_parent_path()) spelled = spelled.parent_path();
    std::vector<std::string> names{spelled.string()};
    const fs::path resolved = fs::weakly_canonical(spelled, error);
    if (!error && resolved != spelled) names.push_back(resolved.string());
    return names;
}

// A file name for a path of any length: its 64-bit FNV-1a hash in hex.
std::string lockFileName(std::string_view path) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char byte : path) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 1099511628211ULL;
    }
    std::array<char, 16> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), hash, 16);
    return std::string(digits.data(), result.ptr) + ".lock";
}

// 0 once `file` is the lock file at `path`, locked; EWOULDBLOCK, with the
// file open, when another process holds it; otherwise -1 with `failure`
// told why.
int lockByName(const fs::path& path, platform::FileDescriptor& file, std::string& failure) {
    for (int tries = 0; tries < kNameTries; ++tries) {
        file = openLockFile(path, failure);
        if (!file.isOpen()) return -1;
        const int error = lockExclusively(file.get());
        if (error == EWOULDBLOCK) return error;
        if (error != 0) {
            addFailure(failure, path.string() + ": " + platform::errorText(error));
            file = {};
            return -1;
        }
        if (stillNames(path, file.get())) return 0;
    }
    file = {};
    addFailure(failure, path.string() + ": replaced while it was being locked");
    return -1;
}

} // namespace

std::optional<FolderIdentity> FolderIdentity::at(const fs::path& path) {
    struct stat status{};
    if (::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return std::nullopt;
    return identityOf(status);
}

std::optional<fs::path> InstanceLock::runtimeFolderNamed() {
    const std::optional<std::string> runtime = platform::nonEmptyEnvironmentValue("XDG_RUNTIME_DIR");
    if (!runtime) return std::nullopt;
    return fs::path(*runtime);
}

InstanceLock::NamesFolder InstanceLock::namesFolder(const fs::path& configFolder,
                                                    const std::optional<fs::path>& runtimeFolder) {
    std::string failure;
    if (runtimeFolder) {
        std::optional<std::string> unusable = runtimeFolderFailure(*runtimeFolder);
        if (!unusable) unusable = privateFolderFailure(*runtimeFolder / "qvn-locks");
        if (!unusable) return {*runtimeFolder / "qvn-locks", {}};
        addFailure(failure, *unusable);
    }
    const fs::path parent = fs::path(namesOf(configFolder).front()).parent_path();
    std::optional<std::string> unusable = parentFolderFailure(parent);
    if (!unusable) unusable = privateFolderFailure(parent / ".qvn-locks");
    if (!unusable) return {parent / ".qvn-locks", {}};
    addFailure(failure, *unusable);
    return {std::nullopt, failure};
}

InstanceLock InstanceLock::take(const fs::path& configFolder, bool headless,
                                const std::optional<fs::path>& runtimeFolder) {
    std::string failure;
    std::string namesFailure;
    std::vector<NameLock> byName;
    const NamesFolder names = namesFolder(configFolder, runtimeFolder);
    if (!names.path) {
        namesFailure = names.failure;
    } else {
        for (const std::string& name : namesOf(configFolder)) {
            NameLock lock{*names.path / lockFileName(name), {}};
            const int error = lockByName(lock.path, lock.file, namesFailure);
            if (error == EWOULDBLOCK) {
                InstanceLock elsewhere(Claim::heldElsewhere);
                elsewhere.holder_ = holderIn(lock.file.get());
                return elsewhere;
            }
            if (error == 0) byName.push_back(std::move(lock));
        }
    }

    const fs::path path = configFolder / kLockName;
    createFolders(configFolder, 0700);
    std::string fileFailure;
    platform::FileDescriptor file = openLockFile(path, fileFailure);
    if (file.isOpen()) {
        const int error = lockExclusively(file.get());
        if (error == EWOULDBLOCK) {
            InstanceLock elsewhere(Claim::heldElsewhere);
            elsewhere.holder_ = holderIn(file.get());
            return elsewhere;
        }
        if (error != 0) {
            addFailure(fileFailure, path.string() + ": " + platform::errorText(error));
            file = {};
        }
    }
    addFailure(failure, fileFailure);
    platform::FileDescriptor folder(::open(configFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const int folderError = folder.isOpen() ? lockExclusively(folder.get()) : errno;
    if (folderError == EWOULDBLOCK) {
        InstanceLock elsewhere(Claim::heldElsewhere);
        elsewhere.failure_ = std::move(failure);
        return elsewhere;
    }
    if (folderError != 0 && !file.isOpen()) {
        InstanceLock none(Claim::unavailable);
        addFailure(failure, configFolder.string() + ": " + platform::errorText(folderError));
        none.failure_ = std::move(failure);
        none.namesFailure_ = std::move(namesFailure);
        return none;
    }
    InstanceLock held(Claim::held);
    struct stat status{};
    const std::optional<FolderIdentity> identity =
        folderError == 0 && ::fstat(folder.get(), &status) == 0 ? identityOf(status) : FolderIdentity::at(configFolder);
    held.own_.pid = ::getpid();
    held.own_.folder = identity;
    held.own_.headless = headless;
    held.names_ = std::move(byName);
    held.file_ = std::move(file);
    if (folderError == 0) {
        held.folder_ = std::make_shared<const HeldFolder>(std::move(folder), namesOf(configFolder).front());
    }
    held.failure_ = std::move(failure);
    held.namesFailure_ = std::move(namesFailure);
    held.writeRecords();
    return held;
}

void InstanceLock::tellControlAPI(LockHolder::ControlAPI state) {
    if (claim_ != Claim::held || own_.control == state) return;
    own_.control = state;
    writeRecords();
}

void InstanceLock::writeRecords() const {
    const std::string record = holderRecord(own_);
    for (const NameLock& lock : names_) writeRecord(lock.file.get(), record);
    if (file_.isOpen()) writeRecord(file_.get(), record);
}

InstanceLock::~InstanceLock() {
    for (const NameLock& lock : names_) {
        if (lock.file.isOpen() && stillNames(lock.path, lock.file.get())) ::unlink(lock.path.c_str());
    }
}

} // namespace qvn
