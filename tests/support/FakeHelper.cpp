/*
 * Answers helper commands from tables the test fills, parking held ones as coroutine handles until
 * release() posts them to the executor.
 */
#include "support/FakeHelper.hpp"

#include <algorithm>

namespace qvn::testing {

Task<std::string> FakeHelper::send(std::string command) {
    // Recorded before any wait, so a held command already counts.
    commands_.push_back(command);
    if (held_.contains(command)) co_await Gate{*this};
    if (const auto failure = failures_.find(command); failure != failures_.end()) {
        throw HelperError::command(failure->second);
    }
    const auto reply = replies_.find(command);
    co_return reply != replies_.end() ? reply->second : std::string("OK");
}

std::size_t FakeHelper::count(const std::string& word) const {
    return static_cast<std::size_t>(std::ranges::count(commands_, word));
}

void FakeHelper::release() {
    held_.clear();
    // The list is emptied first, so a second release() cannot resume the same handle again.
    for (const auto waiting : std::exchange(waiting_, {})) {
        executor_.post([waiting] { waiting.resume(); });
    }
}

} // namespace qvn::testing
