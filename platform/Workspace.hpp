#pragma once
// The workspace of running applications. An application is a process whose
// executable sits directly in a bundle's Contents/MacOS folder (the bundle's
// own executable when Info.plist names one); what it calls itself comes from
// the bundle's Contents/Info.plist. Every call reads the process table
// afresh; a workspace and its copies share what they read of Info.plist
// files, read again once a file changes, and one watch on the state file
// for all their observations, on the poller a workspace is made with (one
// thread for every watcher of the stand-ins' state) or on one of its own.
//
// What a desktop keeps about its apps lives in the platform root's
// var/workspace.json: "frontmost" (the pid of the frontmost app, which
// activate sets and a test or a user may write), "hidden" (pids) and
// "requests" (the latest activate, hide, unhide, terminate and open requests,
// each with its pid, bundle path and whether a signal was sent).

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qvn::platform {

// Declared in Info.plist: LSBackgroundOnly makes an app prohibited from the
// user interface, LSUIElement an accessory (menu-bar) app.
enum class ActivationPolicy { regular, accessory, prohibited };

// Empty texts in Info.plist count as absent.
struct RunningApplication {
    pid_t processIdentifier = 0;
    std::optional<std::string> bundleIdentifier; // CFBundleIdentifier
    std::optional<std::string> localizedName;    // CFBundleDisplayName, else CFBundleName
    std::string bundlePath;                      // the "Name.app" folder
    ActivationPolicy activationPolicy = ActivationPolicy::regular;
    bool operator==(const RunningApplication&) const = default;
};

enum class WorkspaceEvent {
    activated, // the frontmost pid changed to that of a running app
    hidden,    // a running app's pid joined "hidden"
    unhidden,  // a running app's pid left "hidden"
};

// Watches for one kind of event until it is destroyed; the destructor
// returns once no delivery is under way. Move-only.
class WorkspaceObservation {
public:
    WorkspaceObservation();
    ~WorkspaceObservation();
    WorkspaceObservation(WorkspaceObservation&&) noexcept;
    WorkspaceObservation& operator=(WorkspaceObservation&&) noexcept;

    struct Watcher;
    explicit WorkspaceObservation(std::unique_ptr<Watcher> watcher);

private:
    std::unique_ptr<Watcher> watcher_;
};

class BundleCache;
class Poller;
class WorkspaceWatch;

class Workspace {
public:
    Workspace();
    explicit Workspace(std::shared_ptr<Poller> poller);

    // Runs a job where the caller's state lives; the core passes a post to
    // its main executor.
    using Poster = std::function<void(std::function<void()>)>;
    using Handler = std::function<void(const RunningApplication&)>;

    // In the kernel's pid order.
    std::vector<RunningApplication> runningApplications() const;
    std::vector<RunningApplication> runningApplications(const std::string& bundleIdentifier) const;
    // The app whose main process `pid` is; none for a helper, a plain
    // program, an exited process (a zombie too) or no process.
    std::optional<RunningApplication> runningApplication(pid_t pid) const;
    // None when "frontmost" names no running app.
    std::optional<RunningApplication> frontmostApplication() const;

    // Each records the request; false when the app is no longer running.
    bool activate(const RunningApplication& app) const; // makes it frontmost
    bool hide(const RunningApplication& app) const;
    bool unhide(const RunningApplication& app) const;
    bool isHidden(const RunningApplication& app) const;

    // Whether the app's bundle lies inside the platform root or the home
    // folder: only such apps are signalled, and only their windows are
    // acted on. Apps of this machine's own desktop are left alone.
    bool isOurs(const RunningApplication& app) const;

    // SIGTERM (SIGKILL) to the app's main process and the helpers it started
    // from its own bundle. Only apps whose bundle lies inside the platform
    // root or the home folder are signalled; for any other app the request
    // is recorded and nothing is sent. False when nothing was signalled.
    bool terminate(const RunningApplication& app) const;
    bool forceTerminate(const RunningApplication& app) const;
    // True once the main process has gone (a zombie has) or now runs
    // something else.
    bool isTerminated(const RunningApplication& app) const;

    // Starts the bundle's CFBundleExecutable with `arguments`, detached (a
    // thread of this process reaps it), and makes it frontmost. None when
    // the bundle names no executable or it cannot be started.
    std::optional<RunningApplication> openApplication(const std::filesystem::path& bundle,
                                                      const std::vector<std::string>& arguments = {}) const;

    // Calls `handler` through `post` for each event until the observation
    // is destroyed; a job posted before then does nothing once it has
    // ended. Activations and changes of "hidden" are seen as the state file
    // is written.
    [[nodiscard]] WorkspaceObservation observe(WorkspaceEvent event, Poster post, Handler handler) const;
    // Calls `ended` through `post` once for each of `pids` when that process
    // has ended (at once for one already gone), until the observation is
    // destroyed. Only these processes are watched, each on a descriptor the
    // kernel makes readable at its end: nothing polls the process table.
    [[nodiscard]] WorkspaceObservation observeEnds(const std::vector<pid_t>& pids, Poster post,
                                                   std::function<void(pid_t pid)> ended) const;

private:
    std::shared_ptr<BundleCache> bundles_;
    std::shared_ptr<WorkspaceWatch> watch_;
};

} // namespace qvn::platform
