#pragma once
// The feedback transport of the app: libcurl on a worker thread, within the
// request's time-out, with certificate verification on. Only "http" and
// "https" are spoken, redirects included, whatever QVN_FEEDBACK_URL names.

#include "QVNCore/Async/Executor.hpp"
#include "QVNCore/Services/FeedbackTransport.hpp"

#include <stdexcept>

namespace qvn {

// What() is libcurl's description of the failure.
class TransportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Resumes its callers on `executor`, which must outlive every request.
FeedbackTransport liveFeedbackTransport(Executor& executor);

} // namespace qvn
