#include "platform/StandInState.hpp"

#include "platform/AtomicFile.hpp"
#include "platform/Descriptors.hpp"
#include "platform/Posix.hpp"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <system_error>

namespace qvn::platform {
namespace {

// Simulated state stays private to its owner, as the lock file does.
constexpr auto kStateMode = std::filesystem::perms(0600);

// Lock files and the spares that writes go to, apart from the states that
// pollers watch: a write wakes them only with its swap.
std::filesystem::path writingFolder(const std::filesystem::path& state) { return state.parent_path() / ".writing"; }

[[noreturn]] void throwErrno(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

FileDescriptor openLockFile(const std::filesystem::path& path) {
    return FileDescriptor(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
}

// Holds an exclusive lock on the file until it goes; makes its folder
// the first time.
class FileLock {
public:
    explicit FileLock(const std::filesystem::path& path) : file_(openLockFile(path)) {
        if (!file_.isOpen() && errno == ENOENT) {
            std::error_code ignored;
            std::filesystem::create_directories(path.parent_path(), ignored);
            file_ = openLockFile(path);
        }
        if (!file_.isOpen()) throwErrno("open " + path.string());
        if (retryAfterSignal([&] { return ::flock(file_.get(), LOCK_EX); }) != 0) throwErrno("lock " + path.string());
    }

private:
    FileDescriptor file_;
};

} // namespace

StandInState::StandInState(const std::filesystem::path& root, const std::string& name, FileSync sync)
    : path_(root / "var" / (name + ".json")), sync_(sync) {}

nlohmann::json StandInState::read() const {
    std::string text;
    if (readReplacedFile(path_, text) != 0) return nlohmann::json::object();
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    return parsed.is_object() ? parsed : nlohmann::json::object();
}

void StandInState::update(const std::function<void(nlohmann::json&)>& change) const {
    const std::filesystem::path writing = writingFolder(path_);
    const std::string name = path_.filename().string();
    FileLock lock(writing / (name + ".lock"));
    auto state = read();
    const nlohmann::json before = state;
    change(state);
    // A setting asked for again (a session re-sends its sleep switch every
    // few seconds) leaves the file as it is.
    if (state == before && std::filesystem::exists(path_)) return;
    rewriteThroughSpare(path_, state.dump(2) + "\n", kStateMode, sync_, writing / (name + ".spare"));
}

void StandInState::record(const std::string& list, nlohmann::json entry) const {
    update([&](nlohmann::json& state) {
        auto& entries = state[list];
        if (!entries.is_array()) entries = nlohmann::json::array();
        entries.push_back(std::move(entry));
    });
}

} // namespace qvn::platform
