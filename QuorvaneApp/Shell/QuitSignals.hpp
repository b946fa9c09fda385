#pragma once
// Turns SIGTERM and SIGINT into a call on the event loop: the handler only
// writes a byte to a pipe, and the loop reads it and calls `quit` there.
// One at a time per process; the previous handlers come back when it goes.

#include <QSocketNotifier>

#include <signal.h>

#include <functional>
#include <memory>

namespace qvn {

class QuitSignals {
public:
    explicit QuitSignals(std::function<void()> quit);
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

private:
    std::function<void()> quit_;
    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction previousTerm_ {};
    struct sigaction previousInt_ {};
};

} // namespace qvn
