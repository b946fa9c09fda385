#pragma once
// A feedback transport that answers from a script and records the requests
// it was given. Once the script is used up every request fails as an offline
// machine's would.

#include "QVNCore/Services/FeedbackTransport.hpp"

#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace qvn::testing {

// A transport failure with this text.
struct Offline {
    std::string reason = "The Internet connection appears to be offline.";
};

using ScriptedAnswer = std::variant<HTTPResponse, Offline>;

class FakeFeedbackTransport : public std::enable_shared_from_this<FakeFeedbackTransport> {
public:
    static std::shared_ptr<FakeFeedbackTransport> make(std::vector<ScriptedAnswer> script = {}) {
        auto fake = std::shared_ptr<FakeFeedbackTransport>(new FakeFeedbackTransport);
        fake->script_.assign(script.begin(), script.end());
        return fake;
    }

    FeedbackTransport transport() {
        return [fake = shared_from_this()](HTTPRequest request) { return answer(fake, std::move(request)); };
    }

    std::vector<HTTPRequest> requests() const {
        const std::lock_guard guard(mutex_);
        return requests_;
    }

private:
    FakeFeedbackTransport() = default;

    static Task<HTTPResponse> answer(std::shared_ptr<FakeFeedbackTransport> fake, HTTPRequest request) {
        const ScriptedAnswer next = fake->take(std::move(request));
        if (const auto* offline = std::get_if<Offline>(&next)) throw std::runtime_error(offline->reason);
        co_return std::get<HTTPResponse>(next);
    }

    ScriptedAnswer take(HTTPRequest request) {
        const std::lock_guard guard(mutex_);
        requests_.push_back(std::move(request));
        if (script_.empty()) return Offline{};
        ScriptedAnswer next = std::move(script_.front());
        script_.pop_front();
        return next;
    }

    mutable std::mutex mutex_;
    std::deque<ScriptedAnswer> script_;
    std::vector<HTTPRequest> requests_;
};

} // namespace qvn::testing
