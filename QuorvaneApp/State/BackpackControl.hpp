#pragma once
// Backpack Mode. For now it holds the 5-second Backpack timer: present
// while Backpack Mode is enabled, its firing spawning a tick that holds
// this part through its lifetime, and nothing while the shutting-down gate
// is closed. Main executor only.

#include "QuorvaneApp/State/AppContext.hpp"
#include "QVNCore/Async/Lifetime.hpp"
#include "QVNCore/Async/RepeatingTimer.hpp"
#include "QVNCore/Async/Task.hpp"

#include <optional>

namespace qvn {

class BackpackControl {
public:
    static constexpr Duration kInterval = std::chrono::seconds(5);

    explicit BackpackControl(AppContext& context) : context_(context) {}
    BackpackControl(const BackpackControl&) = delete;
    BackpackControl& operator=(const BackpackControl&) = delete;

    // Nothing while the timer runs.
    void startBackpackTimer();
    void stopBackpackTimer() { backpackTimer_.reset(); }
    bool hasBackpackTimer() const { return backpackTimer_.has_value(); }

    // One round of Backpack Mode; the controller gives it its work.
    Task<void> backpackTick() { co_return; }

private:
    AppContext& context_;
    std::optional<RepeatingTimer> backpackTimer_;
    Lifetime lifetime_;
};

} // namespace qvn
