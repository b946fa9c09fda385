#pragma once
// What qvn-helper and its client agree on: where the socket lives and the
// command words with the replies they earn.

#include "QVNCore/Process/BoundedProcess.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvn {

inline constexpr const char* kHelperDefaultSocketPath = "/tmp/com.qvn.helper.sock";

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
