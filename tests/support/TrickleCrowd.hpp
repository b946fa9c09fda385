#pragma once
// A crowd of stalled clients in a process of its own: it opens connections
// to a Unix socket one after the other, then sends one byte on each of those
// still open every round, never a newline, as clients do that keep a server
// waiting for a request that never ends. The child keeps only the
// descriptors it opens, lifts its own soft limit to its hard one, and ends
// after `limit` or when the crowd goes (killed by its pid).

#include "platform/Descriptors.hpp"

#include <sys/types.h>

#include <chrono>
#include <string>

namespace qvn::testing {

class TrickleCrowd {
public:
    TrickleCrowd(const std::string& path, int connections, std::chrono::milliseconds round,
                 std::chrono::seconds limit);
    ~TrickleCrowd();
    TrickleCrowd(const TrickleCrowd&) = delete;
    TrickleCrowd& operator=(const TrickleCrowd&) = delete;

    // Whether the child runs; false when it could not be started.
    bool started() const { return child_ > 0; }
    // Rounds done so far; the first ends once every connection was tried.
    int rounds();
    // The connections still open (the server has not closed them) at the
    // last round.
    int open();

private:
    void takeReports();

    pid_t child_ = -1;
    platform::FileDescriptor reports_;
    int rounds_ = 0;
    int open_ = 0;
};

} // namespace qvn::testing
