/*
 * One background thread waits in poll on a stop event and a descriptor per process, and hands each
 * end to the poster as a job. The constructor fills the watch list before the thread starts, and
 * from then on only that thread touches it, so it needs no lock.
 */
#include "platform/ProcessEnds.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace qvn::platform {
namespace {

// A descriptor of the process, or none: ESRCH when it has gone (a zombie
// has not: its descriptor is readable already).
FileDescriptor processDescriptor(pid_t pid) {
    return FileDescriptor(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
}

} // namespace

ProcessEnds::ProcessEnds(const std::vector<pid_t>& pids, Poster post, Ended ended)
    : alive_(std::make_shared<std::atomic<bool>>(true)), stop_(::eventfd(0, EFD_CLOEXEC)) {
    if (!stop_.isOpen()) throw std::system_error(errno, std::generic_category(), "eventfd");
    for (const pid_t pid : pids) {
        FileDescriptor descriptor = processDescriptor(pid);
        // A closed descriptor in the list marks a process already gone, which run reports before
        // its first poll.
        if (descriptor.isOpen() || errno == ESRCH) watched_.push_back({pid, std::move(descriptor)});
    }
    thread_ = std::thread([this, post = std::move(post), ended = std::move(ended)] { run(post, ended); });
}

ProcessEnds::~ProcessEnds() {
    // The flag is cleared first, so jobs still queued do nothing; then the event wakes the poll,
    // and the join waits out any post under way.
    alive_->store(false);
    const std::uint64_t one = 1;
    while (::write(stop_.get(), &one, sizeof one) < 0 && errno == EINTR) {
    }
    thread_.join();
}

void ProcessEnds::run(const Poster& post, const Ended& ended) {
    const auto report = [&](Watched& process) {
        // The job holds its own share of the flag and copies of the rest, because it may run after
        // this object is destroyed.
        post([alive = alive_, ended, pid = process.pid] {
            if (alive->load()) ended(pid);
        });
        process.descriptor.close();
    };
    std::vector<pollfd> waiting{pollfd{stop_.get(), POLLIN, 0}};
    for (Watched& process : watched_) {
        if (!process.descriptor.isOpen()) {
            report(process);
            continue;
        }
        waiting.push_back({process.descriptor.get(), POLLIN, 0});
    }
    for (;;) {
        const int ready = ::poll(waiting.data(), waiting.size(), -1);
        if (ready < 0 && errno != EINTR) return;
        // The stop event is checked before the processes, so ends that arrive together with it are
        // not posted.
        if ((waiting[0].revents & POLLIN) != 0) return;
        for (std::size_t index = 1; ready > 0 && index < waiting.size(); ++index) {
            if (waiting[index].revents == 0) continue;
            for (Watched& process : watched_) {
                if (process.descriptor.get() == waiting[index].fd) report(process);
            }
            // poll passes over negative descriptors.
            waiting[index].fd = -1;
        }
    }
}

} // namespace qvn::platform
