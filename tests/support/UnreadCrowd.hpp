#pragma once
// A client that sends whole requests and never takes a reply: from a thread
// of its own it opens connections to a Unix socket one after the other,
// each once the one before has sent its request or stalled, and keeps
// pushing one long request down every connection as fast as the server
// reads.

#include "platform/Descriptors.hpp"

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

namespace qvn::testing {

class UnreadCrowd {
public:
    // Every connection sends `request`.
    UnreadCrowd(std::string path, int connections, std::string request);
    // Stops pushing and closes every connection.
    ~UnreadCrowd();
    UnreadCrowd(const UnreadCrowd&) = delete;
    UnreadCrowd& operator=(const UnreadCrowd&) = delete;

    // Connections opened so far, whether the server accepted them or not.
    int opened() const { return opened_.load(); }

private:
    void run(int connections);
    // One round over every connection; true while one of them progressed.
    bool pushAll();

    const std::string path_;
    const std::string request_;
    std::vector<platform::FileDescriptor> fds_;
    std::vector<std::size_t> sent_;
    std::atomic<int> opened_ = 0;
    std::atomic<bool> stopping_ = false;
    std::thread pusher_;
};

} // namespace qvn::testing
