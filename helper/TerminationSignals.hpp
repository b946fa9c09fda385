#pragma once
// SIGTERM and SIGINT as readable events. Both are blocked and read from a
// signalfd, so they are never lost and never interrupt a request. Build it
// on the main thread before any other thread starts, so every thread
// inherits the blocked mask; child processes get a clean mask from the
// spawn function.

#include "platform/Descriptors.hpp"

namespace qvn::helper {

class TerminationSignals {
public:
    TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Blocks until one of the two arrives; returns its number.
    int wait();

private:
    platform::FileDescriptor signals_;
};

} // namespace qvn::helper
