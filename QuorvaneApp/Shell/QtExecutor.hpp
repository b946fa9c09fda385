#pragma once
// The main executor on the Qt event loop of the thread that makes it. post
// queues a call on that loop; postAfter starts a precise single-shot timer
// there (a timer can only start on a thread with an event loop, so a call
// from another thread first hops over); now() is the steady clock. Nested
// loops (an open menu, a modal dialog) keep running its jobs. Jobs still
// queued or timed when it is destroyed are dropped without running.

#include "QVNCore/Async/MainExecutor.hpp"

#include <QObject>

#include <memory>

namespace qvn {

class QtExecutor final : public MainExecutor {
public:
    QtExecutor();
    ~QtExecutor() override;

    void post(Job job) override;
    void postAfter(Duration delay, Job job) override;
    TimePoint now() const override;

private:
    void startTimer(TimePoint due, Job job);

    // Owns the queued calls and the timers: deleting it drops them.
    std::unique_ptr<QObject> context_;
};

} // namespace qvn
