#pragma once
// The blocker whose Stop or Quit waits for the user's answer. A row's
// button only stores its record; the question asks about it. Cancel, or any
// other way the question goes away, forgets it and does nothing. Confirming
// forgets it first and then ends the record the question presented, once.

#include "QVNCore/Workload/SleepAssertion.hpp"

#include <functional>
#include <optional>

namespace qvn {

class PendingBlocker {
public:
    // Starts ending a blocker; the tab makes it a task on the main executor.
    using End = std::function<void(SleepAssertion record)>;

    explicit PendingBlocker(End end) : end_(std::move(end)) {}

    const std::optional<SleepAssertion>& pending() const { return pending_; }

    void request(SleepAssertion record) { pending_ = std::move(record); }
    void dismiss() { pending_.reset(); }
    void confirm(SleepAssertion presented);

private:
    End end_;
    std::optional<SleepAssertion> pending_;
};

} // namespace qvn
