#pragma once
// A client that sends whole requests and never takes a reply: it opens its
// connections to a Unix socket at once and pushes one long request down
// each, as fast as the server reads them, from a thread of its own.

#include "platform/Descriptors.hpp"

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

namespace qvn::testing {

class UnreadCrowd {
public:
    // Every connection sends `request`; the connections that could not be
    // made are left out.
    UnreadCrowd(const std::string& path, int connections, std::string request);
    // Stops pushing and closes every connection.
    ~UnreadCrowd();
    UnreadCrowd(const UnreadCrowd&) = delete;
    UnreadCrowd& operator=(const UnreadCrowd&) = delete;

    std::size_t connected() const { return fds_.size(); }
    // Bytes the server has been handed so far, in its buffers or read.
    std::size_t pushed() const { return pushed_.load(); }

private:
    void push();

    const std::string request_;
    std::vector<platform::FileDescriptor> fds_;
    std::vector<std::size_t> sent_;
    std::atomic<std::size_t> pushed_ = 0;
    std::atomic<bool> stopping_ = false;
    std::thread pusher_;
};

} // namespace qvn::testing
