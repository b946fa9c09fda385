/*
 * Feeds one dispatch function from two sources, a readable descriptor and a single-shot timer.
 * start() comes first, since it supplies the function that the timer calls.
 */
#include "QuorvaneApp/Shell/QtPollerLoop.hpp"

#include <utility>

namespace qvn {

QtPollerLoop::QtPollerLoop() {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] { dispatch_(); });
}

void QtPollerLoop::start(int fd, std::function<void()> dispatch) {
    dispatch_ = std::move(dispatch);
    readable_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(readable_.get(), &QSocketNotifier::activated, [this] { dispatch_(); });
}

void QtPollerLoop::dispatchAfter(std::optional<std::chrono::milliseconds> delay) {
    if (delay) {
        timer_.start(*delay);
    } else {
        // No delay cancels a timed dispatch still pending; the descriptor keeps being watched.
        timer_.stop();
    }
}

} // namespace qvn
