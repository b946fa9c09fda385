// What the workspace does to apps: bring to the front, hide, quit, open.

#include "platform/Workspace.hpp"

#include "platform/PathMapping.hpp"
#include "platform/PlatformRoot.hpp"
#include "platform/Posix.hpp"
#include "platform/Spawn.hpp"
#include "platform/WorkspaceBundle.hpp"
#include "platform/WorkspaceState.hpp"

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <thread>

namespace qvn::platform {
namespace {

namespace fs = std::filesystem;

bool isWithin(const fs::path& path, const fs::path& folder) {
    const auto [end, rest] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return end == folder.end();
}

// The main process, and the processes it started (at any depth) that run
// from inside its bundle.
std::vector<pid_t> processesOf(const RunningApplication& app) {
    std::vector<pid_t> processes{app.processIdentifier};
    const fs::path bundle(app.bundlePath);
    for (const pid_t pid : allPids()) {
        if (pid == app.processIdentifier) continue;
        const auto executable = executableOf(pid);
        if (!executable || !isWithin(*executable, bundle)) continue;
        std::optional<pid_t> ancestor = parentOf(pid);
        for (int depth = 0; ancestor && *ancestor > 1 && depth < 64; ++depth) {
            if (*ancestor == app.processIdentifier) {
                processes.push_back(pid);
                break;
            }
            ancestor = parentOf(*ancestor);
        }
    }
    return processes;
}

bool stillRunning(const Workspace& workspace, const RunningApplication& app) {
    const auto now = workspace.runningApplication(app.processIdentifier);
    return now && now->bundlePath == app.bundlePath;
}

bool sendToApp(const Workspace& workspace, const RunningApplication& app, int signal, const char* action) {
    const bool allowed = workspace.isOurs(app) && stillRunning(workspace, app);
    bool sent = false;
    if (allowed) {
        for (const pid_t pid : processesOf(app)) sent = ::kill(pid, signal) == 0 || sent;
    }
    WorkspaceState::current().record(action, app, sent);
    return sent;
}

// Records the request, and changes the desktop state while the app runs.
bool recordAndChange(const Workspace& workspace, const char* action, const RunningApplication& app,
                     const std::function<void(const WorkspaceState&)>& change) {
    const WorkspaceState state = WorkspaceState::current();
    state.record(action, app, false);
    if (!stillRunning(workspace, app)) return false;
    change(state);
    return true;
}

} // namespace

bool Workspace::activate(const RunningApplication& app) const {
    return recordAndChange(*this, "activate", app,
                           [&](const WorkspaceState& state) { state.setFrontmost(app.processIdentifier); });
}

bool Workspace::hide(const RunningApplication& app) const {
    return recordAndChange(*this, "hide", app,
                           [&](const WorkspaceState& state) { state.setHidden(app.processIdentifier, true); });
}

bool Workspace::unhide(const RunningApplication& app) const {
    return recordAndChange(*this, "unhide", app,
                           [&](const WorkspaceState& state) { state.setHidden(app.processIdentifier, false); });
}

bool Workspace::isHidden(const RunningApplication& app) const {
    return stillRunning(*this, app) && WorkspaceState::current().isHidden(app.processIdentifier);
}

// Only bundles in the platform root (its Applications folders) or the home
// folder (where ~/Applications lies and tests keep theirs). A root at "/"
// would hold every app of the machine.
bool Workspace::isOurs(const RunningApplication& app) const {
    const PathRoute route = PathMapping::current().map(app.bundlePath).route;
    if (route == PathRoute::home) return true;
    const fs::path root = platformRoot().lexically_normal();
    return route == PathRoute::insideRoot && root != root.root_path();
}

bool Workspace::terminate(const RunningApplication& app) const { return sendToApp(*this, app, SIGTERM, "terminate"); }

bool Workspace::forceTerminate(const RunningApplication& app) const {
    return sendToApp(*this, app, SIGKILL, "forceTerminate");
}

bool Workspace::isTerminated(const RunningApplication& app) const { return !stillRunning(*this, app); }

// `bundle` may be a macOS path ("/Applications/Name.app"), mapped like
// every other path the system touches.
std::optional<RunningApplication> Workspace::openApplication(const fs::path& bundle,
                                                             const std::vector<std::string>& arguments) const {
    fs::path local;
    try {
        std::error_code ignored;
        local = fs::weakly_canonical(PathMapping::current().resolve(bundle.string()), ignored);
    } catch (const PathRefusedError&) {
        return std::nullopt;
    }
    const BundleInfo info = readBundle(local);
    if (!info.executable) return std::nullopt;
    pid_t pid = -1;
    try {
        pid = spawnProcess({(local / "Contents" / "MacOS" / *info.executable).string(), arguments, {}});
    } catch (const SpawnError&) {
        return std::nullopt;
    }
    // The app outlives whoever opened it; this thread only collects its exit.
    std::thread([pid] { waitForExit(pid); }).detach();
    const RunningApplication app{pid, info.identifier, info.name, local.string(), info.policy};
    const WorkspaceState state = WorkspaceState::current();
    state.record("open", app, false);
    state.setFrontmost(pid);
    return app;
}

} // namespace qvn::platform
