#include "QVNCore/Services/FocusWatcher.hpp"

#include <utility>

namespace qvn {

// What the notification and the timer reach through a weak pointer; it
// lives exactly as long as the watcher.
struct FocusWatcher::State {
    FrontProvider frontProvider;
    ChangeHandler onChange;
    FocusTracker tracker;
    std::optional<std::string> currentBundleId;

    static bool refresh(const std::shared_ptr<State>& state) {
        std::optional<std::string> front = state->frontProvider();
        const bool changed = state->tracker.update(front);
        state->currentBundleId = std::move(front);
        if (changed && state->onChange) {
            // A copy: the handler may replace itself or drop the watcher.
            const ChangeHandler onChange = state->onChange;
            onChange(state->currentBundleId);
        }
        return changed;
    }

    static void refreshIfAlive(const std::weak_ptr<State>& weak) {
        if (const auto state = weak.lock()) refresh(state);
    }
};

FocusWatcher::FocusWatcher(FrontAppWorkspace& workspace, MainExecutor& executor, Duration pollInterval,
                           FrontProvider frontProvider)
    : workspace_(workspace), executor_(executor), pollInterval_(pollInterval), state_(std::make_shared<State>()) {
    state_->frontProvider = frontProvider ? std::move(frontProvider)
                                          : FrontProvider([&workspace] { return workspace.frontmostBundleId(); });
    state_->currentBundleId = state_->frontProvider();
    state_->tracker.seed(state_->currentBundleId);
}

FocusWatcher::~FocusWatcher() { stop(); }

void FocusWatcher::setOnChange(ChangeHandler onChange) { state_->onChange = std::move(onChange); }

const std::optional<std::string>& FocusWatcher::currentBundleId() const { return state_->currentBundleId; }

void FocusWatcher::start() {
    if (observer_) return;
    const std::weak_ptr<State> weak = state_;
    MainExecutor& executor = executor_;
    // Activations may be announced on any thread; the refresh runs on main.
    observer_ = workspace_.observeActivations(
        [weak, &executor] { executor.post([weak] { State::refreshIfAlive(weak); }); });
    timer_.emplace(executor_, pollInterval_, [weak] { State::refreshIfAlive(weak); });
}

void FocusWatcher::stop() {
    observer_.reset();
    timer_.reset();
}

bool FocusWatcher::refresh() {
    const std::shared_ptr<State> state = state_;
    return State::refresh(state);
}

} // namespace qvn
