#pragma once
// A client of this system's Unix sockets (the control API, the helper) for
// tests and benchmarks: one connection, one request, the whole reply up to
// the server's close.

#include "QVNCore/Async/ManualExecutor.hpp"
#include "platform/Descriptors.hpp"

#include <optional>
#include <string>

namespace qvn::testing {

// A connected stream socket, or a closed descriptor when nobody accepts at
// `path`. Waits at most ten seconds for a server whose backlog is full.
platform::FileDescriptor connectTo(const std::string& path);

// Sends `bytes`, half-closes when asked, and reads until the server closes.
// Nothing when the connection cannot be made.
std::optional<std::string> controlExchange(const std::string& path, const std::string& bytes, bool halfClose);

// The same from a client in a process of its own (a forked child), while
// this thread runs `executor`. Nothing when the child could not connect or
// write, or did not end within 30 seconds.
std::optional<std::string> controlExchangeFromProcess(const std::string& path, const std::string& bytes,
                                                      ManualExecutor& executor);

} // namespace qvn::testing
