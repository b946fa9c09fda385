#pragma once
// The snowflake badge on the Status tab's mascot after a freeze or an
// unfreeze: each pulse shows it and ends it kShown later, and the first end
// to come hides it, so a second pulse soon after the first does not keep it
// up longer. Ends still due when the pulse goes are dropped. Main executor
// only.

#include "QVNCore/Async/Lifetime.hpp"
#include "QVNCore/Async/MainExecutor.hpp"
#include "QVNCore/Async/Published.hpp"

#include <chrono>

namespace qvn {

class FreezePulse {
public:
    static constexpr Duration kShown = std::chrono::milliseconds(700);

    explicit FreezePulse(MainExecutor& executor) : executor_(executor) {}
    FreezePulse(const FreezePulse&) = delete;
    FreezePulse& operator=(const FreezePulse&) = delete;

    const Published<bool>& shown() const { return shown_; }

    void pulse();

private:
    MainExecutor& executor_;
    Published<bool> shown_{false};
    Lifetime lifetime_;
};

} // namespace qvn
