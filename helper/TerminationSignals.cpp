/*
 * Turns two signals into data on a descriptor: the constructor blocks them for the calling thread
 * and opens the signalfd, and wait() then takes one per call.
 */
#include "helper/TerminationSignals.hpp"

#include "platform/Posix.hpp"

#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <system_error>

namespace qvn::helper {
namespace {

sigset_t terminationSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

} // namespace

TerminationSignals::TerminationSignals() {
    const sigset_t set = terminationSet();
    // Blocking comes first, since a signal arriving unblocked would take its usual action and
    // never reach the descriptor. The call returns its error number instead of setting errno.
    if (const int error = ::pthread_sigmask(SIG_BLOCK, &set, nullptr); error != 0) {
        throw std::system_error(error, std::generic_category(), "pthread_sigmask");
    }
    signals_ = platform::FileDescriptor(::signalfd(-1, &set, SFD_CLOEXEC));
    if (!signals_.isOpen()) throw std::system_error(errno, std::generic_category(), "signalfd");
}

int TerminationSignals::wait() {
    signalfd_siginfo info{};
    for (;;) {
        const auto count = platform::retryAfterSignal([&] { return ::read(signals_.get(), &info, sizeof info); });
        if (count == static_cast<ssize_t>(sizeof info)) return static_cast<int>(info.ssi_signo);
        if (count < 0) throw std::system_error(errno, std::generic_category(), "signalfd read");
    }
}

} // namespace qvn::helper
