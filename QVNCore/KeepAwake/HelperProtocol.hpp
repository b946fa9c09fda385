#pragma once
// What qvn-helper and its client agree on: where the socket lives, the one
// limit on its path, and the command words with the replies they earn.

#include "QVNCore/Process/BoundedProcess.hpp"

#include <sys/socket.h>
#include <sys/un.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvn {

inline constexpr const char* kHelperDefaultSocketPath = "/tmp/com.qvn.helper.sock";

// The path bytes with their terminating zero must fit the 104 bytes of the
// Unix socket address of macOS; both sides refuse longer ones, here too.
inline constexpr std::size_t kHelperSocketPathCapacity = 104;

struct HelperSocketAddress {
    sockaddr_un address{};
    socklen_t length = 0;
};

// Nothing when the path does not fit kHelperSocketPathCapacity.
std::optional<HelperSocketAddress> helperSocketAddress(std::string_view path);

// Who serves a connected helper socket. Power switches and status answers
// must come from the helper the user installed: /tmp is writable by every
// account, so another one may have bound the path first. Only this user and
// root are trusted; `unknown` leaves the reason in errno.
enum class HelperPeer { trusted, otherAccount, unknown };
HelperPeer helperPeer(int connectedFd);

struct HelperCommand {
    std::string executable;
    std::vector<std::string> arguments;
    // The `pmset -g` key whose value is the reply; nothing: the reply is "OK".
    std::optional<std::string> reportedKey;
    bool operator==(const HelperCommand&) const = default;
};

// The command for a request already trimmed; nothing for anything but the
// seven words (exact, case-sensitive).
std::optional<HelperCommand> helperCommand(std::string_view word);

// The reply to a command whose run succeeded.
std::string helperReply(const HelperCommand& command, const BoundedProcessResult& result);

// The reply to a command whose run failed.
std::string helperFailureReply(const BoundedProcessError& error);

// The second token of the first `pmset -g` line whose first token is `key`.
std::optional<std::string> pmsetValue(std::string_view output, std::string_view key);

} // namespace qvn
