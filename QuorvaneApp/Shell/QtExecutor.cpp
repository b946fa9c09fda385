/*
 * Runs jobs on the thread that made the executor. Queued calls and timers alike name one context
 * object as their receiver, and Qt runs them on that object's thread.
 */
#include "QuorvaneApp/Shell/QtExecutor.hpp"

#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <utility>

namespace qvn {
namespace {

// Rounded up, so that a job never runs before its due time.
int millisecondsUntil(TimePoint due, TimePoint now) {
    // With 2.1 ms left this gives 3; a due time already past gives 0.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(std::max(due - now, Duration::zero()));
    return static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), std::numeric_limits<int>::max()));
}

} // namespace

QtExecutor::QtExecutor() : context_(std::make_unique<QObject>()) {}

QtExecutor::~QtExecutor() { close(); }

void QtExecutor::post(Job job) {
    QMetaObject::invokeMethod(context_.get(), std::move(job), Qt::QueuedConnection);
}

void QtExecutor::postAfter(Duration delay, Job job) {
    // Fixed before any hop between threads, so that time spent in the queue counts: a 100 ms delay
    // that waits 30 ms there starts a timer of 70.
    const TimePoint due = now() + std::max(delay, Duration::zero());
    if (QThread::currentThread() == context_->thread()) {
        startTimer(due, std::move(job));
        return;
    }
    post([this, due, job = std::move(job)]() mutable { startTimer(due, std::move(job)); });
}

TimePoint QtExecutor::now() const { return Clock::now(); }

void QtExecutor::startTimer(TimePoint due, Job job) {
    QTimer::singleShot(millisecondsUntil(due, now()), Qt::PreciseTimer, context_.get(), std::move(job));
}

} // namespace qvn
