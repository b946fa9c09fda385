// The watcher behind Workspace::observe: a poller of the state file
// (activations) or the process table (terminations).

#include "platform/Workspace.hpp"

#include "platform/Poller.hpp"
#include "platform/WorkspaceState.hpp"

#include <map>
#include <memory>

namespace qvn::platform {
namespace {

using Deliver = std::function<void(const RunningApplication&)>;

// Reports each change of the frontmost pid to a running app's pid.
class ActivationPoll {
public:
    explicit ActivationPoll(WorkspaceState state) : state_(std::move(state)), last_(state_.frontmost()) {}
    void operator()(const Deliver& deliver) {
        const std::optional<pid_t> now = state_.frontmost();
        if (now == last_) return;
        last_ = now;
        if (!now) return;
        if (const auto app = Workspace().runningApplication(*now)) deliver(*app);
    }

private:
    WorkspaceState state_;
    std::optional<pid_t> last_;
};

// Reports each app seen running whose main process is gone or runs
// something else now.
class TerminationPoll {
public:
    TerminationPoll() : known_(runningByPid()) {}
    void operator()(const Deliver& deliver) {
        std::map<pid_t, RunningApplication> now = runningByPid();
        for (const auto& [pid, app] : known_) {
            const auto found = now.find(pid);
            if (found == now.end() || found->second.bundlePath != app.bundlePath) deliver(app);
        }
        known_ = std::move(now);
    }

private:
    static std::map<pid_t, RunningApplication> runningByPid() {
        std::map<pid_t, RunningApplication> byPid;
        for (RunningApplication& app : Workspace().runningApplications()) {
            const pid_t pid = app.processIdentifier;
            byPid.emplace(pid, std::move(app));
        }
        return byPid;
    }

    std::map<pid_t, RunningApplication> known_;
};

} // namespace

struct WorkspaceObservation::Watcher {
    template <class Poll>
    Watcher(Poll poll, Workspace::Poster post, Workspace::Handler handler)
        : poller_(std::move(post),
                  [poll = std::move(poll), handler = std::make_shared<const Workspace::Handler>(std::move(handler))](
                      const Poller::Deliver& deliver) mutable {
                      poll([&](const RunningApplication& app) { deliver([handler, app] { (*handler)(app); }); });
                  }) {}

    Poller poller_;
};

WorkspaceObservation::WorkspaceObservation(std::unique_ptr<Watcher> watcher) : watcher_(std::move(watcher)) {}
WorkspaceObservation::WorkspaceObservation() = default;
WorkspaceObservation::~WorkspaceObservation() = default;
WorkspaceObservation::WorkspaceObservation(WorkspaceObservation&&) noexcept = default;
WorkspaceObservation& WorkspaceObservation::operator=(WorkspaceObservation&&) noexcept = default;

WorkspaceObservation Workspace::observe(WorkspaceEvent event, Poster post, Handler handler) const {
    if (event == WorkspaceEvent::activated) {
        return WorkspaceObservation(std::make_unique<WorkspaceObservation::Watcher>(
            ActivationPoll(WorkspaceState::current()), std::move(post), std::move(handler)));
    }
    return WorkspaceObservation(
        std::make_unique<WorkspaceObservation::Watcher>(TerminationPoll(), std::move(post), std::move(handler)));
}

} // namespace qvn::platform
