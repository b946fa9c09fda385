// The watcher behind Workspace::observe: a thread that polls the state file
// (activations) or the process table (terminations) a few times a second.

#include "platform/Workspace.hpp"

#include "platform/WorkspaceState.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace qvn::platform {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(200);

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
        : handler_(std::make_shared<const Workspace::Handler>(std::move(handler))) {
        thread_ = std::thread([this, poll = std::move(poll), post = std::move(post)]() mutable {
            const Deliver deliver = [&](const RunningApplication& app) {
                post([alive = alive_, handler = handler_, app] {
                    if (alive->load()) (*handler)(app);
                });
            };
            std::unique_lock lock(mutex_);
            while (!wake_.wait_for(lock, kPollInterval, [this] { return stopping_; })) {
                lock.unlock();
                poll(deliver);
                lock.lock();
            }
        });
    }

    ~Watcher() {
        alive_->store(false);
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
    std::shared_ptr<const Workspace::Handler> handler_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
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
