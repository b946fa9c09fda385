#pragma once
// Calls tick every interval on an executor, until stopped or destroyed. The
// first tick comes one interval after the start; later ticks keep to that
// grid, so a late tick does not shift the next one, and ticks missed while
// the executor was busy are skipped rather than run in a burst. Start,
// stop and destroy it in the executor's context; tick may stop or destroy
// its own timer.
//
//   RepeatingTimer selfTick(executor, std::chrono::seconds(1), [this] { tick(); });

#include "QVNCore/Async/Executor.hpp"

#include <functional>
#include <memory>

namespace qvn {

class RepeatingTimer {
public:
    RepeatingTimer() = default;
    RepeatingTimer(Executor& executor, Duration interval, std::function<void()> tick);
    ~RepeatingTimer();
    RepeatingTimer(RepeatingTimer&& other) noexcept = default;
    RepeatingTimer& operator=(RepeatingTimer&& other) noexcept;
    RepeatingTimer(const RepeatingTimer&) = delete;
    RepeatingTimer& operator=(const RepeatingTimer&) = delete;

    bool isActive() const;
    void stop();

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace qvn
