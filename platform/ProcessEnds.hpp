#pragma once
// Learns of the end of a few given processes without polling: the kernel
// makes a process descriptor (pidfd) readable once its process has ended,
// whoever its parent is. One thread sleeps on the descriptors and a stop
// event, so a watch costs nothing while the processes run. Each end reaches
// the caller once, through `post` (the core passes a post to its main
// executor); a process already gone when the watch starts is reported at
// once, and one that cannot be watched otherwise is not reported. A job
// posted before the watch ends does nothing once it has ended, and the
// destructor returns once no delivery is under way.

#include "platform/Descriptors.hpp"

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace qvn::platform {

class ProcessEnds {
public:
    using Job = std::function<void()>;
    using Poster = std::function<void(Job)>;
    using Ended = std::function<void(pid_t pid)>;

    ProcessEnds(const std::vector<pid_t>& pids, Poster post, Ended ended);
    ~ProcessEnds();
    ProcessEnds(const ProcessEnds&) = delete;
    ProcessEnds& operator=(const ProcessEnds&) = delete;

private:
    struct Watched {
        pid_t pid;
        FileDescriptor descriptor; // closed once the end was reported
    };

    void run(const Poster& post, const Ended& ended);

    std::shared_ptr<std::atomic<bool>> alive_;
    FileDescriptor stop_;
    std::vector<Watched> watched_;
    std::thread thread_;
};

} // namespace qvn::platform
