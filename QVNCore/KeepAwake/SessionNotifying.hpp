#pragma once
// Posts one user notification. Callers never act on its failure.

#include "QVNCore/Async/Task.hpp"

#include <string>

namespace qvn {

class SessionNotifying {
public:
    virtual ~SessionNotifying() = default;
    virtual Task<void> notify(std::string title, std::string body) = 0;
};

class NoopNotifier final : public SessionNotifying {
public:
    Task<void> notify(std::string, std::string) override { co_return; }
};

} // namespace qvn
