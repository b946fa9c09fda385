#pragma once
// One watch on the workspace's state file for every observation made
// through a workspace and its copies: a write wakes one thread, which reads
// the file once and hands that reading to each observer in turn, each app
// the observers ask for looked up once. The watch lasts while an
// observation does, on the poller it was given (shared with other
// watchers of the stand-ins' state) or on one of its own. Thread-safe.

#include "platform/Poller.hpp"
#include "platform/Workspace.hpp"
#include "platform/WorkspaceState.hpp"

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace qvn::platform {

class WorkspaceWatch : public std::enable_shared_from_this<WorkspaceWatch> {
public:
    using Job = std::function<void()>;
    using Post = std::function<void(Job)>;
    // Posts a job through the observer's post, guarded by its life.
    using Deliver = std::function<void(Job)>;
    // The running app of a pid, as the workspace finds it.
    using AppOf = std::function<std::optional<RunningApplication>(pid_t pid)>;
    // Runs on the watch's thread with each reading after a write; the
    // readings of one watch reach it one at a time, in order. `appOf`
    // answers from what was found for this reading where it can.
    using Observer =
        std::function<void(const WorkspaceState::Reading& reading, const AppOf& appOf, const Deliver& deliver)>;
    // Makes the observer from the reading it starts from.
    using Start = std::function<Observer(const WorkspaceState::Reading& first)>;

    // Ends its observation when destroyed, once no reading is being handed
    // out: a job posted before then does nothing once it has ended.
    class Subscription {
    public:
        Subscription(std::shared_ptr<WorkspaceWatch> watch, std::uint64_t id) : watch_(std::move(watch)), id_(id) {}
        ~Subscription() { watch_->remove(id_); }
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;

    private:
        std::shared_ptr<WorkspaceWatch> watch_;
        std::uint64_t id_;
    };

    // Without a poller, one is made for the watch while it lasts.
    WorkspaceWatch(AppOf appOf, std::shared_ptr<Poller> poller)
        : appOf_(std::move(appOf)), sharedPoller_(std::move(poller)) {}

    // The first reading is taken once the file is watched, and no reading
    // is handed out meanwhile: the observer misses no write and sees none
    // twice.
    std::unique_ptr<Subscription> add(Post post, const Start& start);

private:
    struct Entry {
        std::uint64_t id;
        Post post;
        Observer observer;
        std::shared_ptr<std::atomic<bool>> alive;
    };

    void handOut();
    void remove(std::uint64_t id);

    const AppOf appOf_;
    std::mutex mutex_;
    std::vector<Entry> entries_;
    std::uint64_t nextId_ = 0;
    const std::shared_ptr<Poller> sharedPoller_;
    std::unique_ptr<WorkspaceState> state_;
    std::unique_ptr<Poller::Watch> watch_;
};

} // namespace qvn::platform
