#pragma once
// Sends feedback reports to the feedback endpoint and keeps each in the
// outbox until the endpoint has accepted or refused it, so a report written
// offline goes out at a later flush (the app flushes once per launch).
//
// Copies share one store. Outbox operations of a store run one at a time, so
// a flush and a submission cannot lose each other's entries. A task keeps
// what it needs alive: dropping the store does not cut a submission short.
// The executor must outlive every task.

#include "QVNCore/Async/Executor.hpp"
#include "QVNCore/Async/Task.hpp"
#include "QVNCore/Services/FeedbackEntry.hpp"
#include "QVNCore/Services/FeedbackOutbox.hpp"
#include "QVNCore/Services/FeedbackSubmitResult.hpp"
#include "QVNCore/Services/FeedbackTransport.hpp"
#include "QVNCore/Support/StateLocation.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qvn {

inline constexpr const char* kFeedbackURLVariable = "QVN_FEEDBACK_URL";

class FeedbackStore {
public:
    // Seconds since 1970; judges the ages of queued entries. Called on worker
    // threads.
    using NowFunction = std::function<double()>;

    // Under the reserved ".invalid" domain until the maker runs a service, so
    // nothing leaves the machine unless QVN_FEEDBACK_URL names an endpoint.
    static constexpr const char* defaultEndpoint = "https://quorvane.invalid/feedback";
    static constexpr std::chrono::seconds requestTimeout{8};

    // $QVN_FEEDBACK_URL trimmed, when that is an absolute URL of any scheme;
    // else the default endpoint. Read at every call.
    static std::string resolvedEndpoint();
    // "feedback-outbox.json" in the configuration folder.
    static std::filesystem::path defaultOutboxURL();

    // Without an endpoint or outbox, the resolved and default ones.
    FeedbackStore(Executor& executor, std::optional<std::string> endpoint, std::optional<StateLocation> outboxURL,
                  NowFunction now, FeedbackTransport transport);

    const std::string& endpoint() const;
    const FeedbackOutbox& outbox() const;

    // Queues the entry, then delivers it. Never fails: a failure to queue
    // shows only when delivery fails too (notSaved, with the queueing error).
    Task<FeedbackSubmitResult> submit(FeedbackEntry entry) const;

    // Delivers the queued entries oldest first, stopping at the first that
    // stays queued. Never fails.
    Task<void> flush() const;

    // Defined with the operations that share it, in the source file.
    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace qvn
