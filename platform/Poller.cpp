#include "platform/Poller.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace qvn::platform {
namespace {

using Clock = std::chrono::steady_clock;

// Atomic replacement (a rename into place) and a writer closing the file
// both end a write; partial writes are not worth waking for.
constexpr std::uint32_t kChangeEvents =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF;

int millisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

} // namespace

Poller::Poller(Poster post, const std::vector<std::filesystem::path>& files, const std::function<Poll()>& start)
    : alive_(std::make_shared<std::atomic<bool>>(true)), stop_(::eventfd(0, EFD_CLOEXEC)) {
    if (!stop_.isOpen()) throw std::system_error(errno, std::generic_category(), "eventfd");
    watch(files);
    thread_ = std::thread([this, post = std::move(post), poll = start()] { run(post, poll); });
}

Poller::~Poller() {
    alive_->store(false);
    const std::uint64_t one = 1;
    while (::write(stop_.get(), &one, sizeof one) < 0 && errno == EINTR) {
    }
    thread_.join();
}

void Poller::watch(const std::vector<std::filesystem::path>& files) {
    if (files.empty()) return;
    changes_ = FileDescriptor(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    for (const auto& file : files) {
        std::error_code ignored;
        std::filesystem::create_directories(file.parent_path(), ignored);
        const int folder = changes_.isOpen()
                               ? ::inotify_add_watch(changes_.get(), file.parent_path().c_str(), kChangeEvents)
                               : -1;
        if (folder < 0) {
            changes_.close();
            watched_.clear();
            return;
        }
        watched_.push_back({folder, file.filename().string()});
    }
}

// A read hands out every pending event that fits, so one that left room
// for the largest event took them all: the next read would only say so.
bool Poller::drainChanges() {
    alignas(inotify_event) std::array<char, 4096> buffer;
    constexpr auto kLargestEvent = static_cast<ssize_t>(sizeof(inotify_event) + NAME_MAX + 1);
    bool changed = false;
    for (;;) {
        const ssize_t length = ::read(changes_.get(), buffer.data(), buffer.size());
        if (length < 0 && errno == EINTR) continue;
        if (length <= 0) return changed;
        for (ssize_t offset = 0; offset < length;) {
            inotify_event event;
            std::memcpy(&event, buffer.data() + offset, sizeof event);
            const char* name = buffer.data() + offset + sizeof event;
            offset += static_cast<ssize_t>(sizeof event + event.len);
            if ((event.mask & (IN_IGNORED | IN_Q_OVERFLOW)) != 0) {
                // The folder is gone or events were lost: poll from now on.
                changes_.close();
                return true;
            }
            changed = changed || std::any_of(watched_.begin(), watched_.end(), [&](const Watched& file) {
                          return file.folder == event.wd && event.len > 0 && file.name == name;
                      });
        }
        if (length + kLargestEvent <= static_cast<ssize_t>(buffer.size())) return changed;
    }
}

void Poller::run(const Poster& post, const Poll& poll) {
    const Deliver deliver = [&](Job job) {
        post([alive = alive_, job = std::move(job)] {
            if (alive->load()) job();
        });
    };
    for (;;) {
        const Wait wait = poll(deliver);
        const bool watching = changes_.isOpen();
        const std::optional<Clock::time_point> deadline =
            wait ? Clock::now() + *wait
                 : watching ? std::nullopt : std::optional(Clock::now() + kFallbackInterval);
        for (;;) {
            std::array<pollfd, 2> waiting{pollfd{stop_.get(), POLLIN, 0}, pollfd{changes_.get(), POLLIN, 0}};
            const int ready = ::poll(waiting.data(), changes_.isOpen() ? 2 : 1, deadline ? millisecondsUntil(*deadline) : -1);
            if (ready < 0 && errno != EINTR) return;
            if ((waiting[0].revents & POLLIN) != 0) return;
            if (ready == 0) break;
            if ((waiting[1].revents & POLLIN) != 0 && drainChanges()) break;
        }
    }
}

} // namespace qvn::platform
