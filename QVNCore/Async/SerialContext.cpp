/*
 * Runs queued jobs one at a time by keeping at most one runNext pending on the base. enqueue posts
 * the first, and each runNext takes one job, runs it and posts its successor if more wait. The
 * mutex guards the queue and both flags but is free while a job runs, so jobs may post here.
 */
#include "QVNCore/Async/SerialContext.hpp"

#include <deque>
#include <mutex>
#include <utility>

namespace qvn {

// Shared with the jobs posted to the base, which may outlive the context.
struct SerialContext::State {
    explicit State(Executor& base) : base(base.handle()) {}

    static void enqueue(const std::shared_ptr<State>& state, Job job) {
        std::lock_guard lock(state->mutex);
        if (state->closed) {
            return;
        }
        state->jobs.push_back(std::move(job));
        if (!state->active) {
            state->active = true;
            state->base.post([state] { runNext(state); });
        }
    }

    // One job per base job, so the base's other work interleaves.
    static void runNext(const std::shared_ptr<State>& state) {
        Job job;
        {
            std::lock_guard lock(state->mutex);
            if (state->closed) {
                return;
            }
            // Cannot be empty: runNext is posted only while a job waits, and the destructor sets
            // closed when it takes the queue.
            job = std::move(state->jobs.front());
            state->jobs.pop_front();
        }
        // As a destructor this also runs when the job throws. Until then active stays true, so a
        // post from the job starts no second runNext.
        struct Next {
            const std::shared_ptr<State>& state;
            ~Next() {
                std::lock_guard lock(state->mutex);
                if (state->jobs.empty() || state->closed) {
                    state->active = false;
                } else {
                    state->base.post([state = state] { runNext(state); });
                }
            }
        } next{state};
        job();
    }

    ExecutorHandle base;
    std::mutex mutex;
    std::deque<Job> jobs;
    bool active = false;  // a runNext is posted or running
    bool closed = false;
};

SerialContext::SerialContext(Executor& base) : base_(base), state_(std::make_shared<State>(base)) {}

SerialContext::~SerialContext() {
    close();
    // Declared before the lock, so the jobs are destroyed after the mutex is released; their
    // destructors may post here.
    std::deque<Job> dropped;
    std::lock_guard lock(state_->mutex);
    state_->closed = true;
    dropped.swap(state_->jobs);
}

void SerialContext::post(Job job) { State::enqueue(state_, std::move(job)); }

void SerialContext::postAfter(Duration delay, Job job) {
    // The job joins the queue only when due, behind whatever waits then.
    state_->base.postAfter(delay, [state = state_, job = std::move(job)] { State::enqueue(state, job); });
}

TimePoint SerialContext::now() const { return base_.now(); }

} // namespace qvn
