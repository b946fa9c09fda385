/*
 * One thread opens the connections and pushes the request down them, with fds_ and sent_ running
 * in parallel: sent_[i] is how far connection i has got. Only the two atomics are shared with the
 * test while it runs.
 */
#include "support/UnreadCrowd.hpp"

#include "support/ControlSocketClient.hpp"

#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <utility>

namespace qvn::testing {
namespace {

using Clock = std::chrono::steady_clock;

// How long the newest connection may make no progress before the next opens.
constexpr std::chrono::milliseconds kStall{20};

} // namespace

// pusher_ is the last member declared, so everything run() uses exists before the thread starts.
UnreadCrowd::UnreadCrowd(std::string path, int connections, std::string request)
    : path_(std::move(path)), request_(std::move(request)), pusher_([this, connections] { run(connections); }) {}

UnreadCrowd::~UnreadCrowd() {
    stopping_ = true;
    pusher_.join();
}

void UnreadCrowd::run(int connections) {
    auto progressed = Clock::now();
    while (!stopping_) {
        const bool newestDone = sent_.empty() || sent_.back() >= request_.size();
        if (opened_ < connections && (newestDone || Clock::now() - progressed >= kStall)) {
            fds_.push_back(connectTo(path_));
            // A failed connection is marked as fully sent, so pushAll skips it and the next may
            // open at once; it still counts in opened_.
            sent_.push_back(fds_.back().isOpen() ? 0 : request_.size());
            ++opened_;
            progressed = Clock::now();
        }
        // Progress on any connection restarts the stall time; without progress, the short sleep
        // keeps the loop from spinning.
        if (pushAll()) progressed = Clock::now();
        else std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Whatever each connection's buffer takes without waiting; a connection the
// server closed is done.
bool UnreadCrowd::pushAll() {
    bool progress = false;
    for (std::size_t at = 0; at < fds_.size(); ++at) {
        if (sent_[at] >= request_.size()) continue;
        const ssize_t count = ::send(fds_[at].get(), request_.data() + sent_[at], request_.size() - sent_[at],
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
        if (count > 0) {
            sent_[at] += static_cast<std::size_t>(count);
            progress = true;
        } else if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            sent_[at] = request_.size();
        }
    }
    return progress;
}

} // namespace qvn::testing
