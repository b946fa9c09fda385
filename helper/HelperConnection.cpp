#include "helper/HelperConnection.hpp"

#include "QVNCore/Process/BoundedProcess.hpp"
#include "QVNCore/KeepAwake/HelperProtocol.hpp"
#include "QVNCore/Support/Text.hpp"

#include <exception>
#include <optional>
#include <string>

namespace qvn::helper {
namespace {

// No command word comes near this; a longer request is refused unread.
constexpr std::size_t kLongestRequest = 64 * 1024;

} // namespace

std::optional<HelperCommand> requestedCommand(const std::string& request) {
    return helperCommand(trimWhitespaceAndNewlines(decodeUtf8Lossy(request)));
}

std::string runCommand(const HelperCommand& command, double limitSeconds) {
    try {
        return helperReply(command, BoundedProcess::run(command.executable, command.arguments, limitSeconds));
    } catch (const BoundedProcessError& error) {
        return helperFailureReply(error);
    } catch (const std::exception& error) {
        // A runner that cannot even set up (no pipes, no threads) is still a
        // failed command, never a silent success or a dead daemon.
        return std::string("ERR: ") + error.what();
    }
}

// A failed read, the receive time-out included, ends the request like the
// end of the stream.
SocketFraming helperFraming() {
    SocketFraming framing;
    framing.request = [](std::string_view, std::size_t) { return std::optional<std::string>(); };
    framing.requestAtEnd = [](std::string_view arrived) { return std::optional<std::string>(arrived); };
    framing.requestLimit = kLongestRequest;
    framing.overLimitReply = "ERR";
    framing.refusal = "ERR";
    return framing;
}

} // namespace qvn::helper
