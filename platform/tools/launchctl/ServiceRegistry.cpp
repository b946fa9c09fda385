/*
 * Keeps the record of services in one JSON state and uses a lock file per service to tell whether
 * it is loaded. Readers treat a missing or wrongly shaped list or entry as empty, and the
 * functions that add to the state first give it the right shape inside the update callback.
 * ServiceLock opens its file on construction but takes the lock only in tryAcquire, so a caller
 * may also use it just to see whether a process has the file open.
 */
#include "ServiceRegistry.hpp"

#include "platform/PlatformRoot.hpp"
#include "platform/Posix.hpp"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace qvn::launchctl {
namespace {

std::filesystem::path lockPath(const ServiceTarget& service) {
    std::string name = service.name();
    // Slashes become dots so that the name is a single file: gui/501/demo gives gui.501.demo.lock.
    std::replace(name.begin(), name.end(), '/', '.');
    return platform::platformRoot() / "var" / "launchctl" / (name + ".lock");
}

} // namespace

bool isOwnDomain(const std::string& domain) {
    if (!domain.starts_with("gui/")) return false;
    const std::string_view digits = std::string_view(domain).substr(4);
    uid_t uid = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), uid);
    // The end check turns away trailing text such as 501x, and a number too large for uid_t comes
    // back as an error.
    return !digits.empty() && error == std::errc() && end == digits.data() + digits.size() && uid == ::getuid();
}

std::optional<ServiceTarget> parseServiceTarget(const std::string& text) {
    const auto slash = text.rfind('/');
    if (slash == std::string::npos || slash + 1 == text.size()) return std::nullopt;
    ServiceTarget target{text.substr(0, slash), text.substr(slash + 1)};
    if (!isOwnDomain(target.domain)) return std::nullopt;
    return target;
}

platform::StandInState registry() { return platform::StandInState(platform::platformRoot(), "launchctl"); }

ServiceLock::ServiceLock(const ServiceTarget& service) : path_(lockPath(service)) {
    std::filesystem::create_directories(path_.parent_path());
    // Close-on-exec keeps the lock out of the programs a supervisor runs; a job that outlived it
    // would otherwise keep the service looking loaded. A plain fork still inherits the lock.
    file_ = platform::FileDescriptor(::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!file_.isOpen()) throw std::system_error(errno, std::generic_category(), "open " + path_.string());
    // The supervisor puts /dev/null on 0-2 and must not lose its lock there.
    if (file_.get() < 3) {
        const int lifted = ::fcntl(file_.get(), F_DUPFD_CLOEXEC, 3);
        // Saved first, because the assignment below closes the old descriptor and may change
        // errno.
        const int error = errno;
        file_ = platform::FileDescriptor(lifted);
        if (!file_.isOpen()) throw std::system_error(error, std::generic_category(), "dup " + path_.string());
    }
}

bool ServiceLock::tryAcquire() {
    // The lock belongs to the open file, so copies made by dup or fork share it, while a separate
    // open of the same path is refused even within one process.
    return platform::retryAfterSignal([&] { return ::flock(file_.get(), LOCK_EX | LOCK_NB); }) == 0;
}

bool ServiceLock::stillInPlace() const {
    struct stat opened{};
    struct stat named{};
    // A file made anew under the same path has another inode, since the open descriptor keeps the
    // old number in use.
    return ::fstat(file_.get(), &opened) == 0 && ::stat(path_.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

bool ServiceLock::openIn(pid_t pid) const {
    struct stat own{};
    // Zero is what bootout passes when no supervisor is recorded, and this process has the file
    // open itself, so neither may count.
    if (pid <= 1 || pid == ::getpid() || ::fstat(file_.get(), &own) != 0) return false;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        struct stat opened{};
        if (::stat(entry.path().c_str(), &opened) == 0 && opened.st_dev == own.st_dev && opened.st_ino == own.st_ino) {
            return true;
        }
    }
    return false;
}

bool isDisabled(const ServiceTarget& service) {
    const auto disabled = registry().read().value("disabled", nlohmann::json::array());
    return disabled.is_array() && std::find(disabled.begin(), disabled.end(), service.name()) != disabled.end();
}

void setDisabled(const ServiceTarget& service, bool disabled) {
    registry().update([&](nlohmann::json& state) {
        auto& list = state["disabled"];
        if (!list.is_array()) list = nlohmann::json::array();
        // Removing before adding keeps the name in the list at most once, however often it is
        // disabled.
        list.erase(std::remove(list.begin(), list.end(), service.name()), list.end());
        if (disabled) list.push_back(service.name());
    });
}

void forgetService(const ServiceTarget& service) {
    registry().update([&](nlohmann::json& state) {
        if (state.contains("services") && state["services"].is_object()) state["services"].erase(service.name());
    });
}

nlohmann::json serviceEntry(const ServiceTarget& service) {
    const auto services = registry().read().value("services", nlohmann::json::object());
    if (!services.is_object()) return nlohmann::json::object();
    const auto found = services.find(service.name());
    return found != services.end() && found->is_object() ? *found : nlohmann::json::object();
}

void changeServiceEntry(const ServiceTarget& service, const std::function<void(nlohmann::json&)>& change) {
    registry().update([&](nlohmann::json& state) {
        auto& services = state["services"];
        if (!services.is_object()) services = nlohmann::json::object();
        auto& entry = services[service.name()];
        if (!entry.is_object()) entry = nlohmann::json::object();
        change(entry);
    });
}

} // namespace qvn::launchctl
