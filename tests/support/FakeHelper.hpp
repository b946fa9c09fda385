#pragma once
// A HelperSending for tests of the session store: records every command
// word, answers "OK" (or a chosen reply), fails a word on request with a
// HelperError whose text the store shows, and holds a word's replies until
// the test releases them, so that other operations can run meanwhile.

#include "QVNCore/Async/Executor.hpp"
#include "QVNCore/KeepAwake/HelperClient.hpp"

#include <coroutine>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qvn::testing {

class FakeHelper final : public HelperSending {
public:
    explicit FakeHelper(Executor& executor) : executor_(executor) {}

    Task<std::string> send(std::string command) override;

    // Every word sent, in order.
    const std::vector<std::string>& commands() const { return commands_; }
    std::size_t count(const std::string& word) const;
    void clearCommands() { commands_.clear(); }

    void reply(const std::string& word, std::string text) { replies_[word] = std::move(text); }
    // Until succeed(word): sending it throws HelperError::command(description).
    void fail(const std::string& word, std::string description) { failures_[word] = std::move(description); }
    void succeed(const std::string& word) { failures_.erase(word); }

    // Sends of the word wait from now on until release(); whether they fail
    // is decided when they are released.
    void hold(const std::string& word) { held_.insert(word); }
    std::size_t waiting() const { return waiting_.size(); }
    // Stops holding and lets every waiting send go on (on the executor).
    void release();

private:
    struct Gate {
        FakeHelper& helper;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting) const { helper.waiting_.push_back(waiting); }
        void await_resume() const noexcept {}
    };

    Executor& executor_;
    std::vector<std::string> commands_;
    std::map<std::string, std::string> replies_;
    std::map<std::string, std::string> failures_;
    std::set<std::string> held_;
    std::vector<std::coroutine_handle<>> waiting_;
};

} // namespace qvn::testing
