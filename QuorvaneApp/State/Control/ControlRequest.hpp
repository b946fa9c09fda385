#pragma once
// The client's side of the control socket, for the app itself: a start that
// finds its configuration folder's app already running asks that one over
// its socket, as a bridge would. One request line out, one reply line back,
// all within one time limit; the calling thread blocks meanwhile.

#include <nlohmann/json_fwd.hpp>

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

namespace qvn {

// The reply envelope to `request` from the server at `socket`. Nothing when
// nobody serves it, when a process of another account does, or when no
// whole reply line came within `limit`.
std::optional<nlohmann::json> askControlSocket(const std::string& socket, const nlohmann::json& request,
                                               std::chrono::milliseconds limit);

// The pid of the process of this account that serves `socket`, asking it
// nothing: the kernel takes the connection also for a server that is
// stopped or whose main thread hangs. Nothing when none serves it within
// `limit`.
std::optional<pid_t> controlSocketServer(const std::string& socket, std::chrono::milliseconds limit);

} // namespace qvn
