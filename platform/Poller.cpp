/*
 * Runs each watch's poll once at the start, then again when an inotify event names one of its
 * files or its deadline passes. An epoll descriptor gathers the inotify descriptor and an eventfd
 * that cuts a sleep short, so the thread in run() or the loop behind dispatch() waits on a single
 * descriptor. Both mark entries due from what arrived and run the due ones with the mutex
 * released. The mutex guards the entries and flags, and running_ names the poll in progress so
 * that remove() can wait for it.
 */
#include "platform/Poller.hpp"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <system_error>

namespace qvn::platform {
namespace {

// Atomic replacement (a rename into place) and a writer closing the file
// both end a write; partial writes are not worth waking for.
constexpr std::uint32_t kChangeEvents =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF;

} // namespace

Poller::Watch::~Watch() { poller_->remove(id_); }

Poller::~Poller() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    loop_.reset();
    if (!thread_.joinable()) return;
    // The thread may be asleep with no timeout; without this write it would not see stopping_ and
    // the join would hang.
    wake();
    thread_.join();
}

std::unique_ptr<Poller::Watch> Poller::watch(Poster post, const std::vector<std::filesystem::path>& files,
                                             const std::function<Poll()>& start) {
    std::optional<std::vector<Watched>> watched;
    {
        const std::lock_guard lock(mutex_);
        if (!events_.isOpen()) {
            events_ = FileDescriptor(::epoll_create1(EPOLL_CLOEXEC));
            wakeUp_ = FileDescriptor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
            if (!events_.isOpen() || !wakeUp_.isOpen()) {
                throw std::system_error(errno, std::generic_category(), "Could not start a state file poller");
            }
            listen(wakeUp_);
        }
        // The folders are watched before start() reads anything, so a change made in between stays
        // queued and makes the entry's poll due later.
        watched = watchFiles(files);
    }
    Poll poll = start();
    const auto alive = std::make_shared<std::atomic<bool>>(true);
    // The flag is checked when the job runs, not when it is posted, so a job still queued when its
    // watch ends does nothing. The job shares ownership of the flag because the entry may be
    // erased by then.
    Deliver deliver = [post = std::move(post), alive](Job job) {
        post([alive, job = std::move(job)] {
            if (alive->load()) job();
        });
    };
    std::uint64_t id = 0;
    {
        const std::lock_guard lock(mutex_);
        id = ++lastId_;
        // A watch without files counts as unwatched too: no event could ever make it due, so it
        // needs the timed fallback.
        const bool unwatched = !watched || files.empty();
        entries_.emplace(id, Entry{watched.value_or(std::vector<Watched>{}), unwatched, std::move(poll),
                                   std::move(deliver), alive, true, std::nullopt});
        startOnce();
    }
    // A thread already asleep chose its timeout before this entry existed; waking it makes it run
    // the new poll, which starts out due.
    wake();
    return std::unique_ptr<Watch>(new Watch(shared_from_this(), id));
}

std::optional<std::vector<Poller::Watched>> Poller::watchFiles(const std::vector<std::filesystem::path>& files) {
    if (files.empty()) return std::vector<Watched>{};
    if (!changes_.isOpen()) {
        changes_ = FileDescriptor(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        if (!changes_.isOpen()) return std::nullopt;
        listen(changes_);
    }
    std::vector<Watched> watched;
    for (const auto& file : files) {
        std::error_code ignored;
        std::filesystem::create_directories(file.parent_path(), ignored);
        // The same folder gives the same watch: it stays while the poller
        // lasts, for whoever watches it next.
        const int folder = ::inotify_add_watch(changes_.get(), file.parent_path().c_str(), kChangeEvents);
        // One folder that cannot be watched gives up on the whole list, and the entry is then
        // polled by time.
        if (folder < 0) return std::nullopt;
        watched.push_back({folder, file.filename().string()});
    }
    return watched;
}

void Poller::listen(const FileDescriptor& source) {
    epoll_event readable{};
    readable.events = EPOLLIN;
    readable.data.fd = source.get();
    if (::epoll_ctl(events_.get(), EPOLL_CTL_ADD, source.get(), &readable) != 0) {
        throw std::system_error(errno, std::generic_category(), "Could not start a state file poller");
    }
}

void Poller::startOnce() {
    if (started_) return;
    started_ = true;
    if (loop_) {
        loop_->start(events_.get(), [this] { dispatch(); });
    } else {
        thread_ = std::thread([this] { run(); });
    }
}

void Poller::remove(std::uint64_t id) {
    std::unique_lock lock(mutex_);
    const auto found = entries_.find(id);
    if (found == entries_.end()) return;
    // Cleared before the wait, so that jobs the running poll still posts are dropped as well.
    found->second.alive->store(false);
    // A running poll uses its entry with the lock released, so erasing must wait until it has
    // returned.
    finished_.wait(lock, [&] { return running_ != id; });
    entries_.erase(id);
}

void Poller::wake() {
    const std::uint64_t one = 1;
    // Only an interrupted write is repeated. The eventfd adds writes up, so several wakes before a
    // read end one sleep together.
    while (::write(wakeUp_.get(), &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void Poller::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        runDuePolls(lock);
        if (stopping_) return;
        const std::optional<std::chrono::milliseconds> wait = untilNextPoll();
        lock.unlock();
        // An epoll descriptor can itself be polled: it is readable while one of its members is.
        pollfd waiting{events_.get(), POLLIN, 0};
        const int ready = ::poll(&waiting, 1, wait ? static_cast<int>(wait->count()) : -1);
        lock.lock();
        if (ready < 0 && errno != EINTR) return;
        takeEvents();
    }
}

void Poller::dispatch() {
    std::unique_lock lock(mutex_);
    takeEvents();
    runDuePolls(lock);
    // Called even when no deadline is left, since passing none cancels a run asked for earlier.
    if (!stopping_) loop_->dispatchAfter(untilNextPoll());
}

// One at a time and outside the lock, so that a new watch or the end of
// another waits for no poll but the one that runs.
void Poller::runDuePolls(std::unique_lock<std::mutex>& lock) {
    for (auto next = entries_.begin(); next != entries_.end() && !stopping_;) {
        const std::uint64_t id = next->first;
        // The reference outlives the unlocked stretch below: inserting into a map moves no
        // entries, and remove() does not erase the one that running_ names.
        Entry& entry = next->second;
        if (!entry.due) {
            ++next;
            continue;
        }
        entry.due = false;
        running_ = id;
        lock.unlock();
        const Wait wait = entry.poll(entry.deliver);
        lock.lock();
        running_ = 0;
        // The wait counts from the end of the poll, so a slow poll that asks for 50 ms still gets
        // a full 50 ms of rest.
        if (wait) {
            entry.deadline = Clock::now() + *wait;
        } else {
            entry.deadline = entry.unwatched ? std::optional(Clock::now() + kFallbackInterval) : std::nullopt;
        }
        finished_.notify_all();
        // Entries may have come or gone while the lock was free, so the walk finds its place again
        // by id: after 3 it goes on to 5 if 4 was erased meanwhile.
        next = entries_.upper_bound(id);
    }
}

std::optional<std::chrono::milliseconds> Poller::untilNextPoll() const {
    std::optional<Clock::time_point> next;
    for (const auto& [id, entry] : entries_) {
        if (entry.due) return std::chrono::milliseconds(0);
        if (entry.deadline && (!next || *entry.deadline < *next)) next = entry.deadline;
    }
    if (!next) return std::nullopt;
    // Rounded up so the sleep does not end early: with 0.4 ms left it waits 1 ms, where rounding
    // down would give 0 and spin until the deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now());
    return std::max(left, std::chrono::milliseconds(0));
}

void Poller::takeEvents() {
    std::uint64_t count = 0;
    // Reading resets the counter to 0; otherwise the descriptor would stay readable and no later
    // sleep would last. It is non-blocking, so a read without a wake returns at once.
    static_cast<void>(::read(wakeUp_.get(), &count, sizeof count));
    if (changes_.isOpen()) drainChanges();
    const Clock::time_point now = Clock::now();
    for (auto& [id, entry] : entries_) {
        if (entry.deadline && *entry.deadline <= now) entry.due = true;
    }
}

// A read hands out every pending event that fits, so one that left room
// for the largest event took them all: the next read would only say so.
void Poller::drainChanges() {
    alignas(inotify_event) std::array<char, 4096> buffer;
    constexpr auto kLargestEvent = static_cast<ssize_t>(sizeof(inotify_event) + NAME_MAX + 1);
    for (;;) {
        const ssize_t length = ::read(changes_.get(), buffer.data(), buffer.size());
        if (length < 0 && errno == EINTR) continue;
        if (length <= 0) return;
        for (ssize_t offset = 0; offset < length;) {
            inotify_event event;
            std::memcpy(&event, buffer.data() + offset, sizeof event);
            const char* name = buffer.data() + offset + sizeof event;
            // event.len includes the null bytes that pad the name, so this lands exactly on the
            // next header.
            offset += static_cast<ssize_t>(sizeof event + event.len);
            for (auto& [id, entry] : entries_) {
                const bool named = std::any_of(entry.files.begin(), entry.files.end(), [&](const Watched& file) {
                    return file.folder == event.wd && event.len > 0 && file.name == name;
                });
                // The kernel sends IN_IGNORED unasked once a watch is gone, for example after its
                // folder was deleted.
                const bool folderGone = (event.mask & IN_IGNORED) != 0 &&
                                        std::any_of(entry.files.begin(), entry.files.end(),
                                                    [&](const Watched& file) { return file.folder == event.wd; });
                // Lost events may have named anything: every poll looks.
                if (named || folderGone || (event.mask & IN_Q_OVERFLOW) != 0) entry.due = true;
                // A folder that went away ends the watching of its files.
                if (folderGone) entry.unwatched = true;
            }
        }
        // With a 16-byte header and a NAME_MAX of 255 the largest event takes 272 bytes, so a read
        // of at most 3824 of the 4096 bytes had emptied the queue.
        if (length + kLargestEvent <= static_cast<ssize_t>(buffer.size())) return;
    }
}

} // namespace qvn::platform
