// The watchers behind Workspace::observe and observeEnds: the workspace's
// watch on the state file (activations, hiding and unhiding), or the
// descriptors of the processes whose end is awaited.

#include "platform/Workspace.hpp"

#include "platform/ProcessEnds.hpp"
#include "platform/WorkspaceState.hpp"
#include "platform/WorkspaceWatch.hpp"

#include <cstdint>
#include <map>
#include <memory>

namespace qvn::platform {
namespace {

using Deliver = std::function<void(const RunningApplication&)>;

// Reports each change of the frontmost pid to a running app's pid, and an
// app that came to the front since the last reading, also when it was sent
// away and brought back, or left the front again, in between.
class ActivationPoll {
public:
    explicit ActivationPoll(const WorkspaceState::Reading& first)
        : last_(first.frontmost), lastTurn_(first.frontTurn) {}
    void operator()(const WorkspaceState::Reading& reading, const WorkspaceWatch::AppOf& appOf,
                    const Deliver& deliver) {
        if (reading.frontmost == last_ && reading.frontTurn == lastTurn_) return;
        const bool newTurn = reading.frontTurn != lastTurn_;
        last_ = reading.frontmost;
        lastTurn_ = reading.frontTurn;
        const std::optional<pid_t> activated = newTurn && reading.frontTurnApp ? reading.frontTurnApp : last_;
        if (!activated) return;
        if (const auto app = appOf(*activated)) deliver(*app);
    }

private:
    std::optional<pid_t> last_;
    std::int64_t lastTurn_;
};

// Reports each running app whose pid joined (or, when `joining` is false,
// left) the hidden pids since the last reading. A pid that left and joined
// again between two readings has a new turn: it joined.
class HiddenPoll {
public:
    HiddenPoll(const WorkspaceState::Reading& first, bool joining) : joining_(joining), last_(first.hiddenTurns) {}
    void operator()(const WorkspaceState::Reading& reading, const WorkspaceWatch::AppOf& appOf,
                    const Deliver& deliver) {
        const std::map<pid_t, std::int64_t>& now = reading.hiddenTurns;
        const auto& before = joining_ ? last_ : now;
        for (const auto& [pid, turn] : joining_ ? now : last_) {
            const auto found = before.find(pid);
            if (found != before.end() && (!joining_ || found->second == turn)) continue;
            if (const auto app = appOf(pid)) deliver(*app);
        }
        last_ = now;
    }

private:
    bool joining_;
    std::map<pid_t, std::int64_t> last_;
};

} // namespace

struct WorkspaceObservation::Watcher {
    explicit Watcher(std::unique_ptr<WorkspaceWatch::Subscription> subscription)
        : subscription_(std::move(subscription)) {}
    explicit Watcher(std::unique_ptr<ProcessEnds> ends) : ends_(std::move(ends)) {}

    std::unique_ptr<WorkspaceWatch::Subscription> subscription_;
    std::unique_ptr<ProcessEnds> ends_;
};

WorkspaceObservation::WorkspaceObservation(std::unique_ptr<Watcher> watcher) : watcher_(std::move(watcher)) {}
WorkspaceObservation::WorkspaceObservation() = default;
WorkspaceObservation::~WorkspaceObservation() = default;
WorkspaceObservation::WorkspaceObservation(WorkspaceObservation&&) noexcept = default;
WorkspaceObservation& WorkspaceObservation::operator=(WorkspaceObservation&&) noexcept = default;

WorkspaceObservation Workspace::observe(WorkspaceEvent event, Poster post, Handler handler) const {
    const auto watch = [&](auto makePoll) {
        return WorkspaceObservation(std::make_unique<WorkspaceObservation::Watcher>(watch_->add(
            std::move(post), [&, handler = std::make_shared<const Handler>(std::move(handler))](
                                 const WorkspaceState::Reading& first) -> WorkspaceWatch::Observer {
                return [poll = makePoll(first), handler](const WorkspaceState::Reading& reading,
                                                         const WorkspaceWatch::AppOf& appOf,
                                                         const WorkspaceWatch::Deliver& deliver) mutable {
                    poll(reading, appOf, [&](const RunningApplication& app) {
                        deliver([handler, app] { (*handler)(app); });
                    });
                };
            })));
    };
    if (event == WorkspaceEvent::activated) {
        return watch([](const WorkspaceState::Reading& first) { return ActivationPoll(first); });
    }
    return watch([joining = event == WorkspaceEvent::hidden](const WorkspaceState::Reading& first) {
        return HiddenPoll(first, joining);
    });
}

WorkspaceObservation Workspace::observeEnds(const std::vector<pid_t>& pids, Poster post,
                                            std::function<void(pid_t pid)> ended) const {
    return WorkspaceObservation(std::make_unique<WorkspaceObservation::Watcher>(
        std::make_unique<ProcessEnds>(pids, std::move(post), std::move(ended))));
}

} // namespace qvn::platform
