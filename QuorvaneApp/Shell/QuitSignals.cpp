/*
 * Carries a signal out of its handler and into the Qt loop through a pipe, since little may be
 * done inside a handler. The pipe and its notifier are ready before the handlers are installed.
 */
#include "QuorvaneApp/Shell/QuitSignals.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace qvn {
namespace {

volatile sig_atomic_t writeEnd = -1;

void onSignal(int) {
    // The handler may interrupt code that is about to read errno, so the write must not leave its
    // own value there.
    const int savedErrno = errno;
    const char byte = 1;
    if (writeEnd >= 0) {
        // A full pipe already holds a pending request; nothing is lost.
        [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

QuitSignals::QuitSignals(std::function<void()> quit) : quit_(std::move(quit)) {
    if (writeEnd >= 0) throw std::logic_error("the quit signals are already taken");
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
    writeEnd = pipe_[1];
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        char bytes[16];
        // Empties the pipe, so several signals in a row can end in one quit and no leftover byte
        // activates the notifier again.
        while (::read(pipe_[0], bytes, sizeof bytes) > 0) {
        }
        if (quit_) quit_();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &previousTerm_);
    ::sigaction(SIGINT, &action, &previousInt_);
}

QuitSignals::~QuitSignals() {
    ::sigaction(SIGTERM, &previousTerm_, nullptr);
    ::sigaction(SIGINT, &previousInt_, nullptr);
    // Cleared before the pipe closes; it also lets a later QuitSignals be made.
    writeEnd = -1;
    notifier_.reset();
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

} // namespace qvn
