#include "QuorvaneApp/State/InstanceStart.hpp"

#include "QuorvaneApp/State/Control/AppControlServer.hpp"
#include "QuorvaneApp/State/Control/ControlRequest.hpp"
#include "QVNCore/Socket/UnixSocketAddress.hpp"
#include "QVNCore/Support/Log.hpp"
#include "QVNCore/Workload/ProcessListing.hpp"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <string>
#include <thread>

namespace qvn {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// "[QVN] Quorvane already runs on <folder> (pid N)"
std::string alreadyRuns(const std::filesystem::path& folder, std::optional<pid_t> pid) {
    std::string line = "[QVN] Quorvane already runs on " + folder.string();
    if (pid) line += " (pid " + std::to_string(*pid) + ")";
    return line;
}

// As a start from the Dock would: the dashboard shown and activated, on the
// tab it shows. Whether it came to the front, once the app has seen what the
// window manager did; none without an answer. The app is given part of the
// time this start waits for its answer, so that it answers in it. The
// request and its reply are a few bytes, so an app busy with large replies
// or many clients still answers it.
std::optional<bool> bringForward(const std::string& socket, std::chrono::milliseconds limit) {
    const json request = {{"id", "reopen"}, {"command", "app.reopen"}, {"args", {{"within_ms", limit.count() * 3 / 5}}}};
    const std::optional<json> reply = askControlSocket(socket, request, limit);
    if (!reply || !reply->value("ok", false)) return std::nullopt;
    const json& result = reply->value("result", json::object());
    return result.is_object() && result.value("shown", false);
}

// A stopped app cannot answer however long it is waited for.
bool isStopped(pid_t pid) {
    const std::optional<ProcessRecord> record = LibprocProcessListing().record(pid);
    return record && record->status == kProcessStopped;
}

InstanceStart endWith(int status) { return {std::nullopt, status, std::nullopt}; }

// Stopped, it is said so with the way out; running, it is only busy, and
// killing it would end a healthy app and leave what it froze stopped.
InstanceStart unanswered(const std::filesystem::path& folder, const std::string& socket, std::optional<pid_t> pid) {
    const bool stopped = pid && isStopped(*pid);
    logLine(alreadyRuns(folder, pid) + " and did not answer on " + socket + (stopped ? ": it is stopped" : ": it is busy") +
            "; not starting a second one");
    return {std::nullopt, 1, stopped ? stoppedNotice(*pid) : busyNotice(pid)};
}

// Why the holder cannot be reached on `socket`, when that shows without
// asking it.
std::optional<Unreachable> unreachable(const LockHolder& holder, const std::filesystem::path& folder,
                                       const std::string& socket) {
    if (holder.folder && FolderIdentity::at(folder) != holder.folder) return Unreachable::folderMoved;
    if (holder.headless) return Unreachable::installingHelper;
    struct stat status{};
    const bool present = ::lstat(socket.c_str(), &status) == 0;
    const bool missing = !present && errno == ENOENT;
    const bool occupied = present && !S_ISSOCK(status.st_mode);
    if (holder.control == LockHolder::ControlAPI::off || !unixSocketAddress(socket) || occupied) {
        return Unreachable::controlAPIOff;
    }
    if (holder.control == LockHolder::ControlAPI::listening && missing) return Unreachable::socketRemoved;
    return std::nullopt;
}

std::string whyUnreachable(Unreachable why) {
    switch (why) {
    case Unreachable::controlAPIOff: return ", but its control API is off";
    case Unreachable::folderMoved: return ", but its configuration folder was moved or removed since";
    case Unreachable::socketRemoved: return ", but its control socket was removed";
    case Unreachable::installingHelper: return ", but it is the headless helper installation";
    }
    return {};
}

InstanceStart unreachableStart(const std::filesystem::path& folder, std::optional<pid_t> pid, Unreachable why) {
    logLine(alreadyRuns(folder, pid) + whyUnreachable(why) + "; not starting a second one");
    return {std::nullopt, 1, unreachableNotice(pid, why)};
}

InstanceStart notBroughtForward(const std::filesystem::path& folder, std::optional<pid_t> pid) {
    logLine(alreadyRuns(folder, pid) +
            " and was asked to bring its dashboard forward, but the window manager did not show it in front; "
            "not starting a second one");
    return {std::nullopt, 1, notBroughtForwardNotice(pid)};
}

// Without the lock, a running app shows only by answering: one that does
// not could be a stopped or starting app as well as none, and a second app
// beside it would resume what it froze.
InstanceStart unlockable(const std::filesystem::path& folder, const std::string& failure) {
    logLine("[QVN] not starting: without the one-app lock, an app already running on " + folder.string() +
            " could not be told apart");
    return {std::nullopt, 1, unlockableNotice(failure)};
}

// What a start said of its locks so far: a start that waits says each
// once.
struct LockFailures {
    std::string file;
    std::string names;
};

void tellFailures(const InstanceLock& lock, LockFailures& told) {
    if (lock.namesFailure() != told.names && !lock.namesFailure().empty()) {
        logLine("[QVN] no private folder for the one-app lock by the folder's name: " + lock.namesFailure() +
                "; a second app could start on this configuration if its folder is moved or replaced while this "
                "one runs");
    }
    told.names = lock.namesFailure();
    if (lock.failure() == told.file) return;
    told.file = lock.failure();
    if (told.file.empty()) return;
    logLine(lock.claim() != InstanceLock::Claim::unavailable
                ? "[QVN] " + told.file + "; the folder's own lock stands in for it"
                : "[QVN] cannot take the one-app lock: " + told.file);
}

// The app runs; without a lock by name the user is told why the guarantee
// is weaker, as the install pass's log already says.
InstanceStart startRunning(InstanceLock lock, const LaunchMode& mode) {
    std::optional<StartNotice> notice;
    if (!lock.namesFailure().empty() && !mode.installHelper) notice = unsafeLockFolderNotice(lock.namesFailure());
    return {std::move(lock), std::nullopt, std::move(notice)};
}

} // namespace

InstancePatience InstancePatience::from(const EnvironmentLookup& variables) {
    InstancePatience patience;
    const std::optional<std::string> text = variables("QVN_ANSWER_WAIT_MS");
    if (!text) return patience;
    std::int64_t milliseconds = 0;
    const char* end = text->data() + text->size();
    if (std::from_chars(text->data(), end, milliseconds).ptr == end && milliseconds > 0) {
        patience.answer = std::chrono::milliseconds(milliseconds);
    }
    return patience;
}

InstanceStart startInstance(const std::filesystem::path& configURL, const LaunchMode& mode,
                            const InstancePatience& patience, const std::optional<std::filesystem::path>& runtimeFolder) {
    const std::filesystem::path folder = configURL.parent_path();
    const std::string socket = controlSocketPath(configURL).string();
    const auto deadline = Clock::now() + patience.total;
    std::optional<Clock::time_point> silentSince;
    LockFailures told;
    for (;;) {
        InstanceLock lock = InstanceLock::take(folder, mode.installHelper, runtimeFolder);
        const bool locked = lock.claim() != InstanceLock::Claim::unavailable;
        tellFailures(lock, told);
        if (lock.claim() == InstanceLock::Claim::held) return startRunning(std::move(lock), mode);
        const std::optional<Unreachable> cut = locked ? unreachable(lock.holder(), folder, socket) : std::nullopt;
        const std::optional<pid_t> server = cut ? std::nullopt : controlSocketServer(socket, patience.answer);
        const std::optional<pid_t> running = server ? server : lock.holder().pid;
        if (mode.installHelper) {
            if (locked || server) {
                logLine(alreadyRuns(folder, running) + "; quit it before installing the helper this way");
            } else {
                unlockable(folder, lock.failure());
            }
            logLine("[QVN] helper install failed");
            return endWith(1);
        }
        if (cut) return unreachableStart(folder, running, *cut);
        // The pid the kernel names for the server is this start's view of
        // it; the one in the lock file is the holder's own, maybe of another
        // pid namespace.
        if (server && isStopped(*server)) return unanswered(folder, socket, server);
        if (server) {
            const auto asked = Clock::now();
            if (const std::optional<bool> shown = bringForward(socket, patience.answer)) {
                if (!*shown) return notBroughtForward(folder, running);
                logLine(alreadyRuns(folder, running) + "; its dashboard was brought forward");
                return endWith(0);
            }
            // A quitting app closes its socket at once; only a server that
            // kept silent this long is one that does not answer.
            if (!silentSince) silentSince = asked;
            if (Clock::now() - *silentSince >= patience.answer) return unanswered(folder, socket, running);
        } else if (!locked) {
            return unlockable(folder, lock.failure());
        } else if (Clock::now() >= deadline) {
            return unanswered(folder, socket, running);
        }
        std::this_thread::sleep_for(patience.pause);
    }
}

StartNotice stoppedNotice(pid_t runningApp) {
    const std::string pid = std::to_string(runningApp);
    return {uiKey("Quorvane does not answer"),
            {uiKey("Quorvane (pid %1) is already running but does not answer, so it cannot be brought forward and a second one does not start.", {pid}),
             uiKey("It is stopped. Resume it with \"kill -CONT %1\", or end it with \"kill -KILL %1\" and start Quorvane again.", {pid})}};
}

StartNotice busyNotice(std::optional<pid_t> runningApp) {
    const UIText title = uiKey("Quorvane is busy");
    const UIText tryAgain = uiKey("Try again in a moment.");
    if (!runningApp) {
        return {title,
                {uiKey("Quorvane is already running but too busy to answer now, so it was not brought forward and a second one does not start."),
                 tryAgain}};
    }
    return {title,
            {uiKey("Quorvane (pid %1) is already running but too busy to answer now, so it was not brought forward and a second one does not start.",
                   {std::to_string(*runningApp)}),
             tryAgain}};
}

namespace {

UIText runsAlready(std::optional<pid_t> runningApp) {
    return runningApp
               ? uiKey("Quorvane (pid %1) is already running on this configuration, so a second one does not start.",
                       {std::to_string(*runningApp)})
               : uiKey("Quorvane is already running on this configuration, so a second one does not start.");
}

UIText reasonText(Unreachable why) {
    switch (why) {
    case Unreachable::controlAPIOff: return uiKey("Its control API is off, so it cannot be brought forward from here.");
    case Unreachable::folderMoved:
        return uiKey("Its configuration folder was moved or removed while it runs, so it cannot be reached from here.");
    case Unreachable::socketRemoved:
        return uiKey("Its control socket was removed while it runs, so it cannot be brought forward from here.");
    case Unreachable::installingHelper:
        return uiKey("It is installing the helper without a window, so there is nothing to bring forward.");
    }
    return verbatim("");
}

UIText switchToIt() { return uiKey("Switch to it from its menu-bar item, or quit it and start Quorvane again."); }

} // namespace

// The headless install has no menu-bar item to switch to; it ends by itself.
StartNotice unreachableNotice(std::optional<pid_t> runningApp, Unreachable why) {
    return {uiKey("Quorvane cannot be brought forward"),
            {runsAlready(runningApp), reasonText(why),
             why == Unreachable::installingHelper
                 ? uiKey("It ends by itself once the helper is installed; start Quorvane again then.")
                 : switchToIt()}};
}

StartNotice notBroughtForwardNotice(std::optional<pid_t> runningApp) {
    return {uiKey("Quorvane did not come forward"),
            {runsAlready(runningApp),
             uiKey("It was asked to show its dashboard, but the window manager did not bring it to the front."),
             switchToIt()}};
}

// The failure names the path and the trouble as the log line does; it is
// shown as it stands.
StartNotice unlockableNotice(const std::string& failure) {
    return {uiKey("Quorvane cannot start"),
            {uiKey("Quorvane cannot tell whether it already runs, so it does not start a second time:"),
             verbatim(failure),
             uiKey("app.lock must be a plain file of your account in a folder you can open. Remove or repair it, then start Quorvane again.")}};
}

// The failure names each folder tried and why it cannot hold the lock.
StartNotice unsafeLockFolderNotice(const std::string& failure) {
    return {uiKey("Quorvane runs without its full one-app lock"),
            {uiKey("No private folder of your account could hold Quorvane's lock by the configuration folder's name:"),
             verbatim(failure),
             uiKey("Quorvane runs, but if its configuration folder is moved, replaced or restored from a copy while it runs, a second Quorvane could start on it. Make $XDG_RUNTIME_DIR, or the folder above the configuration folder, a folder only your account can change, then start Quorvane again.")}};
}

} // namespace qvn
