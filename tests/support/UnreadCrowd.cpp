#include "support/UnreadCrowd.hpp"

#include "support/ControlSocketClient.hpp"

#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <utility>

namespace qvn::testing {

UnreadCrowd::UnreadCrowd(const std::string& path, int connections, std::string request)
    : request_(std::move(request)) {
    for (int at = 0; at < connections; ++at) {
        platform::FileDescriptor fd = connectTo(path);
        if (fd.isOpen()) fds_.push_back(std::move(fd));
    }
    sent_.assign(fds_.size(), 0);
    pusher_ = std::thread([this] { push(); });
}

UnreadCrowd::~UnreadCrowd() {
    stopping_ = true;
    pusher_.join();
}

// Round after round, whatever each connection's buffer takes without
// waiting; a connection the server closed is done.
void UnreadCrowd::push() {
    bool pending = true;
    while (pending && !stopping_) {
        pending = false;
        for (std::size_t at = 0; at < fds_.size(); ++at) {
            if (sent_[at] >= request_.size()) continue;
            const ssize_t count = ::send(fds_[at].get(), request_.data() + sent_[at], request_.size() - sent_[at],
                                         MSG_NOSIGNAL | MSG_DONTWAIT);
            if (count > 0) {
                sent_[at] += static_cast<std::size_t>(count);
                pushed_ += static_cast<std::size_t>(count);
            } else if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                sent_[at] = request_.size();
            }
            pending = pending || sent_[at] < request_.size();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace qvn::testing
