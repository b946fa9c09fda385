// The watchers behind Workspace::observe and observeEnds: a watch on the
// state file (activations, hiding and unhiding), or on the descriptors of
// the processes whose end is awaited.

#include "platform/Workspace.hpp"

#include "platform/Poller.hpp"
#include "platform/ProcessEnds.hpp"
#include "platform/WorkspaceState.hpp"

#include <cstdint>
#include <map>
#include <memory>

namespace qvn::platform {
namespace {

using Deliver = std::function<void(const RunningApplication&)>;

// Reports each change of the frontmost pid to a running app's pid.
class ActivationPoll {
public:
    ActivationPoll(Workspace workspace, WorkspaceState state)
        : workspace_(std::move(workspace)), state_(std::move(state)), last_(state_.frontmost()) {}
    // Only a write of the state file changes the frontmost pid.
    Poller::Wait operator()(const Deliver& deliver) {
        const std::optional<pid_t> now = state_.frontmost();
        if (now == last_) return std::nullopt;
        last_ = now;
        if (!now) return std::nullopt;
        if (const auto app = workspace_.runningApplication(*now)) deliver(*app);
        return std::nullopt;
    }

private:
    Workspace workspace_;
    WorkspaceState state_;
    std::optional<pid_t> last_;
};

// Reports each running app whose pid joined (or, when `joining` is false,
// left) the hidden pids since the last read. A pid that left and joined
// again between two reads has a new turn: it joined.
class HiddenPoll {
public:
    HiddenPoll(Workspace workspace, WorkspaceState state, bool joining)
        : workspace_(std::move(workspace)), state_(std::move(state)), joining_(joining), last_(state_.hiddenTurns()) {}
    // Only a write of the state file changes the hidden pids.
    Poller::Wait operator()(const Deliver& deliver) {
        std::map<pid_t, std::int64_t> now = state_.hiddenTurns();
        const auto& before = joining_ ? last_ : now;
        for (const auto& [pid, turn] : joining_ ? now : last_) {
            const auto found = before.find(pid);
            if (found != before.end() && (!joining_ || found->second == turn)) continue;
            if (const auto app = workspace_.runningApplication(pid)) deliver(*app);
        }
        last_ = std::move(now);
        return std::nullopt;
    }

private:
    Workspace workspace_;
    WorkspaceState state_;
    bool joining_;
    std::map<pid_t, std::int64_t> last_;
};

} // namespace

struct WorkspaceObservation::Watcher {
    // `makePoll` reads the first state once `files` are watched.
    template <class MakePoll>
    Watcher(const std::vector<std::filesystem::path>& files, MakePoll makePoll, Workspace::Poster post,
            Workspace::Handler handler)
        : poller_(std::make_unique<Poller>(std::move(post), files, [&] {
              return Poller::Poll([poll = makePoll(),
                                   handler = std::make_shared<const Workspace::Handler>(std::move(handler))](
                                      const Poller::Deliver& deliver) mutable {
                  return poll([&](const RunningApplication& app) { deliver([handler, app] { (*handler)(app); }); });
              });
          })) {}
    explicit Watcher(std::unique_ptr<ProcessEnds> ends) : ends_(std::move(ends)) {}

    std::unique_ptr<Poller> poller_;
    std::unique_ptr<ProcessEnds> ends_;
};

WorkspaceObservation::WorkspaceObservation(std::unique_ptr<Watcher> watcher) : watcher_(std::move(watcher)) {}
WorkspaceObservation::WorkspaceObservation() = default;
WorkspaceObservation::~WorkspaceObservation() = default;
WorkspaceObservation::WorkspaceObservation(WorkspaceObservation&&) noexcept = default;
WorkspaceObservation& WorkspaceObservation::operator=(WorkspaceObservation&&) noexcept = default;

WorkspaceObservation Workspace::observe(WorkspaceEvent event, Poster post, Handler handler) const {
    const auto watch = [&](std::vector<std::filesystem::path> files, auto makePoll) {
        return WorkspaceObservation(std::make_unique<WorkspaceObservation::Watcher>(
            files, std::move(makePoll), std::move(post), std::move(handler)));
    };
    const WorkspaceState state = WorkspaceState::current();
    if (event == WorkspaceEvent::activated) {
        return watch({state.path()}, [this, state] { return ActivationPoll(*this, state); });
    }
    return watch({state.path()}, [this, state, joining = event == WorkspaceEvent::hidden] {
        return HiddenPoll(*this, state, joining);
    });
}

WorkspaceObservation Workspace::observeEnds(const std::vector<pid_t>& pids, Poster post,
                                            std::function<void(pid_t pid)> ended) const {
    return WorkspaceObservation(std::make_unique<WorkspaceObservation::Watcher>(
        std::make_unique<ProcessEnds>(pids, std::move(post), std::move(ended))));
}

} // namespace qvn::platform
