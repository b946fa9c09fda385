/*
 * Opens one watch on the state file when the first observer is added and lets it go when the last
 * one leaves. Each poll reads the file once and passes that reading to the observers in the order
 * they were added. One mutex covers the entries, the ids and the watch, and is held while
 * observers are made and run, so an observer must not add or end a subscription from inside its
 * own call.
 */
#include "platform/WorkspaceWatch.hpp"

#include <algorithm>
#include <map>
#include <utility>

namespace qvn::platform {

std::unique_ptr<WorkspaceWatch::Subscription> WorkspaceWatch::add(Post post, const Start& start) {
    const std::lock_guard lock(mutex_);
    if (!watch_) {
        state_ = std::make_unique<WorkspaceState>(WorkspaceState::current());
        const std::shared_ptr<Poller> poller = sharedPoller_ ? sharedPoller_ : std::make_shared<Poller>();
        // The poll waits on this lock until the entry below is in.
        watch_ = poller->watch([](const Poller::Job&) {}, std::vector{state_->path()}, [this] {
            return Poller::Poll([this](const Poller::Deliver&) {
                handOut();
                return Poller::Wait{};
            });
        });
    }
    const std::uint64_t id = nextId_++;
    entries_.push_back({id, std::move(post), start(state_->read()), std::make_shared<std::atomic<bool>>(true)});
    return std::make_unique<Subscription>(shared_from_this(), id);
}

void WorkspaceWatch::handOut() {
    const std::lock_guard lock(mutex_);
    if (entries_.empty()) return;
    const WorkspaceState::Reading reading = state_->read();
    std::map<pid_t, std::optional<RunningApplication>> found;
    // A pid with no running app is remembered too, as an empty optional, so a second observer
    // asking for it costs no second lookup.
    const AppOf appOf = [&](pid_t pid) {
        const auto known = found.find(pid);
        return known != found.end() ? known->second : found.emplace(pid, appOf_(pid)).first->second;
    };
    for (const Entry& entry : entries_) {
        entry.observer(reading, appOf, [&entry](Job job) {
            // The job shares ownership of the flag because its entry may be erased before the job
            // runs.
            entry.post([alive = entry.alive, job = std::move(job)] {
                if (alive->load()) job();
            });
        });
    }
}

// The watch ends outside the lock: its last poll may be waiting on it.
void WorkspaceWatch::remove(std::uint64_t id) {
    std::unique_ptr<Poller::Watch> ended;
    {
        const std::lock_guard lock(mutex_);
        const auto found = std::ranges::find(entries_, id, &Entry::id);
        if (found == entries_.end()) return;
        found->alive->store(false);
        entries_.erase(found);
        if (entries_.empty()) ended = std::move(watch_);
    }
}

} // namespace qvn::platform
