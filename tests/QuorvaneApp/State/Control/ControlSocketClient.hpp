#pragma once
// A client of the control socket for tests: one connection, one request, the
// whole reply up to the server's close.

#include "QVNCore/Async/ManualExecutor.hpp"

#include <optional>
#include <string>

namespace qvn::testing {

// Sends `bytes`, half-closes when asked, and reads until the server closes.
// Nothing when the connection cannot be made.
std::optional<std::string> controlExchange(const std::string& path, const std::string& bytes, bool halfClose);

// The same from a client in a process of its own (a forked child), while
// this thread runs `executor`. Nothing when the child could not connect or
// write, or did not end within 30 seconds.
std::optional<std::string> controlExchangeFromProcess(const std::string& path, const std::string& bytes,
                                                      ManualExecutor& executor);

} // namespace qvn::testing
