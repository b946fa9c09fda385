#pragma once
// How FeedbackStore sends a request: an asynchronous function that answers
// with the response or throws when nothing came back (no network, time-out,
// TLS failure). The app passes the live HTTPS transport, tests a fake.

#include "QVNCore/Async/Task.hpp"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qvn {

struct HTTPRequest {
    std::string url;
    std::string method;
    std::vector<std::pair<std::string, std::string>> headers; // in sending order
    std::string body;
    std::chrono::milliseconds timeout{0};
    bool operator==(const HTTPRequest&) const = default;
};

struct HTTPResponse {
    std::optional<int> status; // nothing when the answer was not an HTTP response
    std::string body;
    bool operator==(const HTTPResponse&) const = default;
};

using FeedbackTransport = std::function<Task<HTTPResponse>(HTTPRequest)>;

} // namespace qvn
