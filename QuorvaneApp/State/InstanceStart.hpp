#pragma once
// One app per configuration folder, settled before anything reads or
// writes the folder's state. The first start takes the folder's lock and
// runs. A start that finds it held, or cannot take it at all, asks the
// running app to bring its dashboard forward, over that app's control socket
// as a bridge would, and ends without touching anything: nothing is thawed,
// resumed, bound, installed or saved. A running app that does not serve its
// socket yet (starting) or any more (quitting) is waited for a while; once
// its lock is free, this start runs after all. One that cannot be asked (its
// control API off or its socket removed, its folder moved away, the headless
// install), does not answer (stopped, or busy) or answers that its dashboard
// did not come to the front is reported to the user, who started this one
// and would otherwise see nothing happen.

#include "QuorvaneApp/State/EnvironmentLookup.hpp"
#include "QuorvaneApp/State/InstanceLock.hpp"
#include "QuorvaneApp/State/LaunchMode.hpp"
#include "QuorvaneApp/State/UIText.hpp"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qvn {

// What a start that ends shows the user, in a window of its own and in the
// language the app would have run in. Paragraphs are one key each, so that
// a translation keeps whole sentences together.
struct StartNotice {
    UIText title;
    std::vector<UIText> paragraphs;
    bool operator==(const StartNotice&) const = default;
};

struct InstanceStart {
    // Held for as long as this process runs the folder's app.
    std::optional<InstanceLock> lock;
    // The status to end with at once instead of running.
    std::optional<int> exitStatus;
    // Shown before ending, when the user has to act; or beside the app
    // that runs, when its one-app guarantee is weaker than it should be.
    std::optional<StartNotice> notice;
};

struct InstancePatience {
    // How long a running app that serves its socket has to answer.
    std::chrono::milliseconds answer{std::chrono::seconds(5)};
    // How long a running app that does not serve its socket is waited for.
    std::chrono::milliseconds total{std::chrono::seconds(20)};
    // Between tries.
    std::chrono::milliseconds pause{100};

    // The defaults; QVN_ANSWER_WAIT_MS, a whole number of milliseconds,
    // sets `answer`.
    static InstancePatience from(const EnvironmentLookup& variables);
};

// For the configuration file `configURL`, whose folder holds the lock and
// the control socket. The headless install ends with status 1 while another
// app runs on the folder; every other mode shows that app's dashboard and
// ends with 0 once that app says it is in front of the user, or with 1 and a
// notice when it is not, when the app does not answer or when nothing can
// show whether one runs.
// `runtimeFolder` is where the locks by name go first (InstanceLock::take).
InstanceStart startInstance(const std::filesystem::path& configURL, const LaunchMode& mode,
                            const InstancePatience& patience = {},
                            const std::optional<std::filesystem::path>& runtimeFolder =
                                InstanceLock::runtimeFolderNamed());

// Why an app that runs on the folder cannot be asked to come forward.
enum class Unreachable {
    // It serves no control API: one that could not be made (a socket path
    // too long for the system, something other than a socket in its place).
    controlAPIOff,
    // Its folder is no longer the one at the path: its socket went with it.
    folderMoved,
    // It listens, but its socket file was removed.
    socketRemoved,
    // It is the headless install pass, which has no window and ends once
    // the helper is installed.
    installingHelper,
};

// The notices, by what kept this start from running. Only an app that is
// stopped is worth ending; one that runs is only busy.
StartNotice stoppedNotice(pid_t runningApp);
StartNotice busyNotice(std::optional<pid_t> runningApp);
StartNotice unreachableNotice(std::optional<pid_t> runningApp, Unreachable why);
// It answered, but the window manager did not show its dashboard in front.
StartNotice notBroughtForwardNotice(std::optional<pid_t> runningApp);
StartNotice unlockableNotice(const std::string& failure);
// The app runs, but no lock by the folder's name could be taken.
StartNotice unsafeLockFolderNotice(const std::string& failure);

} // namespace qvn
