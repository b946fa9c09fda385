#pragma once
// Agent sessions a test lists. Scans run on a worker thread, so the list is
// guarded; a held reader keeps each scan waiting (ten seconds at most)
// until the test releases it.

#include "QVNCore/Agents/AgentSessionReader.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace qvn::testing {

class FakeSessionReader final : public AgentSessionReading {
public:
    std::vector<AgentSession> sessions() const override {
        std::unique_lock lock(mutex_);
        released_.wait_for(lock, std::chrono::seconds(10), [this] { return !held_; });
        ++scans_;
        return sessions_;
    }
    void hold() {
        const std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release() {
        {
            const std::lock_guard lock(mutex_);
            held_ = false;
        }
        released_.notify_all();
    }
    void set(std::vector<AgentSession> sessions) {
        const std::lock_guard lock(mutex_);
        sessions_ = std::move(sessions);
    }
    int scans() const {
        const std::lock_guard lock(mutex_);
        return scans_;
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable released_;
    bool held_ = false;
    std::vector<AgentSession> sessions_;
    mutable int scans_ = 0;
};

} // namespace qvn::testing
