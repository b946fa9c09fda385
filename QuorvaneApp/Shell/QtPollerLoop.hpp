#pragma once
// Runs a state file poller's polls on the Qt event loop of the thread that
// makes it, where the poller's first watch is to be made too: a file
// written on that loop is taken in before the loop sleeps again, with no
// thread to wake.

#include "platform/Poller.hpp"

#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace qvn {

class QtPollerLoop final : public platform::Poller::Loop {
public:
    QtPollerLoop();

    void start(int fd, std::function<void()> dispatch) override;
    void dispatchAfter(std::optional<std::chrono::milliseconds> delay) override;

private:
    std::function<void()> dispatch_;
    std::unique_ptr<QSocketNotifier> readable_;
    QTimer timer_;
};

} // namespace qvn
