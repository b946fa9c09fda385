/*
 * Repeats a callback by having each posted job post the next one. The timer and its pending job
 * share a State. Stopping only marks that State, so the job still comes due, sees the mark and
 * returns without ticking or rescheduling.
 */
#include "QVNCore/Async/RepeatingTimer.hpp"

#include <stdexcept>
#include <utility>

namespace qvn {

// Shared with the pending timer job, which outlives a stopped timer.
struct RepeatingTimer::State {
    State(Executor& executor, Duration interval, std::function<void()> tick)
        : executor(executor), interval(interval), tick(std::move(tick)), nextDue(executor.now() + interval) {}

    static void schedule(const std::shared_ptr<State>& state) {
        state->executor.postAfter(state->nextDue - state->executor.now(), [state] { fire(state); });
    }

    static void fire(const std::shared_ptr<State>& state) {
        if (state->stopped) {
            return;
        }
        state->tick();
        // tick may have stopped or destroyed its timer; the job's own reference keeps the State
        // alive until here.
        if (state->stopped) {
            return;
        }
        const TimePoint now = state->executor.now();
        state->nextDue += state->interval;
        // With a 1 s interval, a tick due at 10 s that ends at 13.5 s gives 11 s, then 2 + 1
        // intervals more: 14 s.
        if (state->nextDue <= now) {
            state->nextDue += ((now - state->nextDue) / state->interval + 1) * state->interval;
        }
        schedule(state);
    }

    Executor& executor;
    const Duration interval;
    const std::function<void()> tick;
    TimePoint nextDue;
    bool stopped = false;
};

RepeatingTimer::RepeatingTimer(Executor& executor, Duration interval, std::function<void()> tick) {
    // fire() divides by the interval, so zero must not get through.
    if (interval <= Duration::zero()) {
        throw std::invalid_argument("RepeatingTimer needs a positive interval");
    }
    state_ = std::make_shared<State>(executor, interval, std::move(tick));
    State::schedule(state_);
}

RepeatingTimer::~RepeatingTimer() { stop(); }

RepeatingTimer& RepeatingTimer::operator=(RepeatingTimer&& other) noexcept {
    if (this != &other) {
        // Otherwise the old job would keep ticking with nothing left to stop it.
        stop();
        state_ = std::move(other.state_);
    }
    return *this;
}

bool RepeatingTimer::isActive() const { return state_ && !state_->stopped; }

void RepeatingTimer::stop() {
    if (state_) {
        state_->stopped = true;
        state_.reset();
    }
}

} // namespace qvn
