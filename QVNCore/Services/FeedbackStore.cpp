/*
 * Submits feedback with the outbox as a safety net: an entry is written to the file first, then
 * posted, and taken out once the answer settles it. A flush tidies the queue and sends its entries
 * through the same delivery step. Coroutines drive the flow and hand file work to the executor
 * through offMain, while a mutex in the shared state keeps each change of the file whole. That
 * lock is not held during a request, so a slow endpoint does not hold up queueing.
 */
#include "QVNCore/Services/FeedbackStore.hpp"

#include "QVNCore/Async/OffMain.hpp"
#include "QVNCore/Support/ConfigFolder.hpp"
#include "QVNCore/Services/FeedbackAnswer.hpp"
#include "QVNCore/Services/WebAddress.hpp"
#include "QVNCore/Support/Text.hpp"
#include "platform/Environment.hpp"

#include <mutex>
#include <utility>

namespace qvn {

// Shared by the copies of a store and by its running coroutines. The mutex belongs to this state,
// so two stores constructed separately on one file do not exclude each other.
struct FeedbackStore::State {
    State(Executor& executor, std::string endpoint, FeedbackOutbox outbox, NowFunction now, FeedbackTransport transport)
        : executor(executor), endpoint(std::move(endpoint)), outbox(std::move(outbox)), now(std::move(now)),
          transport(std::move(transport)) {}

    Executor& executor;
    std::string endpoint;
    FeedbackOutbox outbox;
    NowFunction now;
    FeedbackTransport transport;
    // Held for each whole read-modify-write of the outbox file.
    std::mutex outboxLock;
};

namespace {

using State = FeedbackStore::State;

// The queueing error, or nothing when the entry was queued.
std::optional<std::string> queue(State& state, const FeedbackEntry& entry) {
    const std::lock_guard guard(state.outboxLock);
    try {
        state.outbox.append(entry, state.now());
        return std::nullopt;
    } catch (const std::exception& error) {
        return error.what();
    }
}

// Loads the live entries and writes them back, which drops expired and
// excess ones from the file.
std::vector<FeedbackEntry> tidyQueue(State& state) {
    // The lock must span both load and save: an entry appended between them would be overwritten
    // by the older list.
    const std::lock_guard guard(state.outboxLock);
    std::vector<FeedbackEntry> entries = state.outbox.load(state.now());
    // With no live entries the file is left as it is, not rewritten as an empty array.
    if (entries.empty()) return entries;
    try {
        // A failed write is ignored because delivery needs only the list in memory, which is
        // returned either way.
        state.outbox.save(entries);
    } catch (const std::exception&) {
    }
    return entries;
}

// If removal fails, the entry stays in the file and a later flush may send it again under the same
// id.
void removeQuietly(State& state, const std::string& id) {
    const std::lock_guard guard(state.outboxLock);
    try {
        state.outbox.remove(id);
    } catch (const std::exception&) {
    }
}

HTTPRequest requestFor(const State& state, std::string body) {
    return {state.endpoint,
            "POST",
            {{"Content-Type", "application/json"}, {"Accept", "application/json"}},
            std::move(body),
            FeedbackStore::requestTimeout};
}

// State and entry are taken by value because the coroutine can outlive the expression that started
// it; reference parameters could dangle after a suspension.
Task<FeedbackSubmitResult> deliver(std::shared_ptr<State> state, FeedbackEntry entry) {
    std::string body;
    try {
        body = encodeFeedbackEntry(entry);
    } catch (const std::exception&) {
        // Nothing was sent, so the entry counts as still waiting; submitEntry turns this into
        // notSaved when queueing failed as well.
        co_return FeedbackSubmitResult::queued();
    }
    HTTPResponse response;
    try {
        response = co_await state->transport(requestFor(*state, std::move(body)));
    } catch (const std::exception&) {
        co_return FeedbackSubmitResult::queued();
    }
    FeedbackAnswer answer = classifyFeedbackAnswer(response);
    if (answer.removesEntry) {
        // The lambda may capture by reference, as state and entry live in this coroutine's frame
        // until the awaited work is done.
        co_await offMain(state->executor, [&] { removeQuietly(*state, entry.id); });
    }
    co_return std::move(answer.result);
}

Task<FeedbackSubmitResult> submitEntry(std::shared_ptr<State> state, FeedbackEntry entry) {
    const std::optional<std::string> queueError = co_await offMain(state->executor, [&] { return queue(*state, entry); });
    FeedbackSubmitResult result = co_await deliver(state, entry);
    if (queueError && result.kind == FeedbackSubmitResult::Kind::queued) {
        co_return FeedbackSubmitResult::notSaved(*queueError);
    }
    co_return result;
}

Task<void> flushQueue(std::shared_ptr<State> state) {
    // The list is a snapshot: a report submitted during the loop is not picked up by it.
    const std::vector<FeedbackEntry> entries = co_await offMain(state->executor, [&] { return tidyQueue(*state); });
    for (const FeedbackEntry& entry : entries) {
        const FeedbackSubmitResult result = co_await deliver(state, entry);
        // Stops here because the remaining entries would probably fail too, and at 8 seconds each
        // ten of them could take 80 seconds. A rejected entry does not stop the loop.
        if (result.kind == FeedbackSubmitResult::Kind::queued) co_return;
    }
}

} // namespace

std::string FeedbackStore::resolvedEndpoint() {
    if (const std::optional<std::string> value = platform::environmentValue(kFeedbackURLVariable)) {
        std::string endpoint = trimWhitespaceAndNewlines(*value);
        if (!endpoint.empty() && parseWebAddress(endpoint)) return endpoint;
    }
    return defaultEndpoint;
}

std::filesystem::path FeedbackStore::defaultOutboxURL() {
    return configFolder() / "feedback-outbox.json";
}

// Without a given endpoint the environment is read once, here, so a later change of the variable
// does not reach an existing store. A given endpoint is used as it stands, without the check in
// resolvedEndpoint.
FeedbackStore::FeedbackStore(Executor& executor, std::optional<std::string> endpoint,
                             std::optional<StateLocation> outboxURL, NowFunction now,
                             FeedbackTransport transport)
    : state_(std::make_shared<State>(executor, endpoint ? std::move(*endpoint) : resolvedEndpoint(),
                                     FeedbackOutbox(outboxURL ? std::move(*outboxURL) : defaultOutboxURL()),
                                     std::move(now), std::move(transport))) {}

const std::string& FeedbackStore::endpoint() const { return state_->endpoint; }

const FeedbackOutbox& FeedbackStore::outbox() const { return state_->outbox; }

Task<FeedbackSubmitResult> FeedbackStore::submit(FeedbackEntry entry) const { return submitEntry(state_, std::move(entry)); }

Task<void> FeedbackStore::flush() const { return flushQueue(state_); }

} // namespace qvn
