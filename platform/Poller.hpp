#pragma once
// A thread that turns changes of a few state files, or of what no file
// announces, into notifications for the stand-ins. It sleeps until one of
// the watched files is written (inotify on their folders) or until the wait
// the last poll asked for has passed, so an idle watcher makes no system
// call. What a poll finds reaches the caller through `post` (the core passes
// a post to its main executor); a job posted before the poller ends does
// nothing once it has ended, and the destructor returns once no poll is
// under way. Where the files cannot be watched, a poll that waits for a
// change alone runs every kFallbackInterval instead.

#include "platform/Descriptors.hpp"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qvn::platform {

class Poller {
public:
    using Job = std::function<void()>;
    using Poster = std::function<void(Job)>;
    // Hands a job to `post`, guarded by the poller's life.
    using Deliver = std::function<void(Job)>;
    // How long to wait before the next poll unless a watched file changes
    // first; none waits for a change alone.
    using Wait = std::optional<std::chrono::milliseconds>;
    using Poll = std::function<Wait(const Deliver&)>;

    static constexpr std::chrono::milliseconds kFallbackInterval{200};

    // Watches `files` (their folders are made when missing), then calls
    // `start` on the calling thread for the poll, so that whatever `start`
    // reads first is older than any change the poll will see. The poll runs
    // once at once on the poller's thread, then after each change or wait.
    Poller(Poster post, const std::vector<std::filesystem::path>& files, const std::function<Poll()>& start);
    ~Poller();
    Poller(const Poller&) = delete;
    Poller& operator=(const Poller&) = delete;

private:
    struct Watched {
        int folder;
        std::string name;
    };

    void watch(const std::vector<std::filesystem::path>& files);
    void run(const Poster& post, const Poll& poll);
    // Reads the pending events; true when one of them names a watched file.
    // A watched folder that went away ends the watching.
    bool drainChanges();

    std::shared_ptr<std::atomic<bool>> alive_;
    FileDescriptor stop_;
    FileDescriptor changes_;
    std::vector<Watched> watched_;
    std::thread thread_;
};

} // namespace qvn::platform
