#pragma once
// A client of the control socket for tests: one connection, one request, the
// whole reply up to the server's close.

#include <optional>
#include <string>

namespace qvn::testing {

// Sends `bytes`, half-closes when asked, and reads until the server closes.
// Nothing when the connection cannot be made.
std::optional<std::string> controlExchange(const std::string& path, const std::string& bytes, bool halfClose);

} // namespace qvn::testing
