#pragma once
// A thread that polls a few times a second, for the stand-ins that turn
// changes of a file or of the process table into notifications. What a poll
// finds reaches the caller through `post` (the core passes a post to its
// main executor); a job posted before the poller ends does nothing once it
// has ended, and the destructor returns once no poll is under way.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace qvn::platform {

class Poller {
public:
    using Job = std::function<void()>;
    using Poster = std::function<void(Job)>;
    // Hands a job to `post`, guarded by the poller's life.
    using Deliver = std::function<void(Job)>;

    Poller(Poster post, std::function<void(const Deliver&)> poll);
    ~Poller();
    Poller(const Poller&) = delete;
    Poller& operator=(const Poller&) = delete;

private:
    std::shared_ptr<std::atomic<bool>> alive_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace qvn::platform
