#include "platform/Poller.hpp"

#include <chrono>

namespace qvn::platform {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(200);

} // namespace

Poller::Poller(Poster post, std::function<void(const Deliver&)> poll)
    : alive_(std::make_shared<std::atomic<bool>>(true)) {
    thread_ = std::thread([this, post = std::move(post), poll = std::move(poll)] {
        const Deliver deliver = [&](Job job) {
            post([alive = alive_, job = std::move(job)] {
                if (alive->load()) job();
            });
        };
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, kPollInterval, [this] { return stopping_; })) {
            lock.unlock();
            poll(deliver);
            lock.lock();
        }
    });
}

Poller::~Poller() {
    alive_->store(false);
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

} // namespace qvn::platform
