#pragma once
// A crowd of stalled clients in a process of its own: it opens connections
// to a Unix socket one after the other, then every round looks at each of
// those still open. A trickling crowd sends one byte on each, never a
// newline, as clients do that keep a server waiting for a request that never
// ends; a silent one sends nothing at all; a returning one sends `request`
// on each (a whole one, or nothing), never reads the reply, and connects
// again to send it once more as soon as the server has closed the
// connection. The child keeps only
// the descriptors it opens, lifts its own soft limit to its hard one, and
// ends after `limit` or when the crowd goes (killed by its pid).

#include "platform/Descriptors.hpp"

#include <sys/types.h>

#include <chrono>
#include <string>

namespace qvn::testing {

class TrickleCrowd {
public:
    enum class Sends { aByteEachRound, nothing, requestAgainOnceClosed };

    // `request` is what a returning crowd sends.
    TrickleCrowd(const std::string& path, int connections, std::chrono::milliseconds round,
                 std::chrono::seconds limit, Sends sends = Sends::aByteEachRound, const std::string& request = {});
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
