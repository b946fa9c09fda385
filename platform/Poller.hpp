#pragma once
// Turns changes of a few state files, or of what no file announces, into
// notifications for the stand-ins. Several watches share one poller, its
// thread and its inotify descriptor: a write to a file that all of them
// watch the folder of wakes one thread, not one per watch. A caller with an
// event loop of its own may run the polls there instead: then a write made
// on that loop is taken in before the loop sleeps again, and no thread
// wakes at all. Either sleeps until one of the watched files is written
// (inotify on their folders) or until the wait a poll asked for has passed,
// so an idle poller makes no system call. What a poll finds reaches the
// caller through `post` (the core passes a post to its main executor); a
// job posted before its watch ends does nothing once it has ended. Where a
// watch's files cannot be watched, its poll that waits for a change alone
// runs every kFallbackInterval instead. Thread-safe; the polls of one
// poller run one at a time.

#include "platform/Descriptors.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qvn::platform {

class Poller : public std::enable_shared_from_this<Poller> {
public:
    using Job = std::function<void()>;
    using Poster = std::function<void(Job)>;
    // Hands a job to `post`, guarded by the watch's life.
    using Deliver = std::function<void(Job)>;
    // How long to wait before the next poll unless a watched file changes
    // first; none waits for a change alone.
    using Wait = std::optional<std::chrono::milliseconds>;
    using Poll = std::function<Wait(const Deliver&)>;

    static constexpr std::chrono::milliseconds kFallbackInterval{200};

    // Ends its poll when destroyed, once that poll is not running. Not to be
    // destroyed from a poll of the same poller.
    class Watch {
    public:
        ~Watch();
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;

    private:
        friend class Poller;
        Watch(std::shared_ptr<Poller> poller, std::uint64_t id) : poller_(std::move(poller)), id_(id) {}

        std::shared_ptr<Poller> poller_;
        std::uint64_t id_;
    };

    // The event loop that runs the polls of a poller made with it.
    class Loop {
    public:
        virtual ~Loop() = default;
        // From now on `dispatch` is to run on the loop whenever `fd` is
        // readable.
        virtual void start(int fd, std::function<void()> dispatch) = 0;
        // And once more after `delay`, unless called again first; none
        // cancels that run.
        virtual void dispatchAfter(std::optional<std::chrono::milliseconds> delay) = 0;
    };

    // Without a loop, a thread of its own that starts with the first watch.
    explicit Poller(std::unique_ptr<Loop> loop = nullptr) : loop_(std::move(loop)) {}
    ~Poller();
    Poller(const Poller&) = delete;
    Poller& operator=(const Poller&) = delete;

    // Watches `files` (their folders are made when missing), then calls
    // `start` on the calling thread for the poll, so that whatever `start`
    // reads first is older than any change the poll will see. The poll runs
    // once at once on the poller's thread or loop, then after each change of
    // its files or each wait it asked for. The poller must be held by a
    // shared_ptr; the watch keeps it.
    [[nodiscard]] std::unique_ptr<Watch> watch(Poster post, const std::vector<std::filesystem::path>& files,
                                               const std::function<Poll()>& start);

private:
    using Clock = std::chrono::steady_clock;

    struct Watched {
        int folder;
        std::string name;
    };
    struct Entry {
        std::vector<Watched> files;
        bool unwatched = false;
        Poll poll;
        Deliver deliver;
        std::shared_ptr<std::atomic<bool>> alive;
        bool due = true;
        std::optional<Clock::time_point> deadline;
    };

    // Under the lock: the watches of `files`, or none when one of them
    // cannot be watched.
    std::optional<std::vector<Watched>> watchFiles(const std::vector<std::filesystem::path>& files);
    void listen(const FileDescriptor& source);
    void startOnce();
    void remove(std::uint64_t id);
    void wake();
    void run();
    void dispatch();
    void runDuePolls(std::unique_lock<std::mutex>& lock);
    std::optional<std::chrono::milliseconds> untilNextPoll() const;
    // Marks due the watches whose files the pending events name, or whose
    // wait has passed.
    void takeEvents();
    void drainChanges();

    std::mutex mutex_;
    std::condition_variable finished_;
    std::map<std::uint64_t, Entry> entries_;
    std::uint64_t lastId_ = 0;
    // The watch whose poll runs; 0 for none.
    std::uint64_t running_ = 0;
    bool stopping_ = false;
    bool started_ = false;
    // Readable when either of the two below is.
    FileDescriptor events_;
    FileDescriptor wakeUp_;
    FileDescriptor changes_;
    std::unique_ptr<Loop> loop_;
    std::thread thread_;
};

} // namespace qvn::platform
