#pragma once
// The app's side of the helper socket: one command word per connection to
// qvn-helper, its reply back or a HelperError whose text the user sees.

#include "QVNCore/Async/MainExecutor.hpp"
#include "QVNCore/Async/Task.hpp"
#include "QVNCore/Async/TurnOrder.hpp"
#include "QVNCore/KeepAwake/HelperProtocol.hpp"
#include "platform/Descriptors.hpp"

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qvn {

class HelperError : public std::runtime_error {
public:
    enum class Kind { invalidResponse, command, socket, notRunning, timeout, noReply };

    static HelperError invalidResponse(std::string reply);
    static HelperError command(std::string detail);
    static HelperError socket(std::string reason);
    static HelperError notRunning();
    static HelperError timeout();
    static HelperError noReply();

    Kind kind() const { return kind_; }
    const std::string& payload() const { return payload_; }
    bool operator==(const HelperError& other) const { return kind_ == other.kind_ && payload_ == other.payload_; }

private:
    HelperError(Kind kind, std::string payload, const std::string& description);
    Kind kind_;
    std::string payload_;
};

// One blocking exchange with the helper at `socketPath`: connects, checks
// that the server is trusted, writes the command's bytes as given,
// half-closes, and returns the reply trimmed. Every send, and every wait for
// more of the reply, gives up after `timeoutSeconds`. An "ERR" reply throws
// HelperError::command, no reply at all HelperError::noReply; a few KiB of a
// reply at most are read, and an error keeps a few hundred characters of it.
std::string helperExchange(const std::string& socketPath, std::string_view command, double timeoutSeconds);
// The two halves of it: the request written and half-closed, then the reply.
platform::FileDescriptor sendHelperRequest(const std::string& socketPath, std::string_view command,
                                           double timeoutSeconds);
std::string receiveHelperReply(int socket, double timeoutSeconds);

// Whether the helper reads sleep as disabled, and Low Power Mode as on.
struct HelperFlags {
    bool sleepDisabled = false;
    bool lowPowerMode = false;
    bool operator==(const HelperFlags&) const = default;
};

// How the session store talks to the helper: the command word in, the
// reply out, or a HelperError thrown at the co_await.
class HelperSending {
public:
    virtual ~HelperSending() = default;
    virtual Task<std::string> send(std::string command) = 0;
};

class HelperClient final : public HelperSending {
public:
    static constexpr const char* defaultSocketPath = kHelperDefaultSocketPath;

    // Nothing is opened until a command is sent. Sends resume on `executor`.
    explicit HelperClient(MainExecutor& executor, std::string socketPath = defaultSocketPath,
                          double timeoutSeconds = 5.0);

    const std::string& socketPath() const { return socketPath_; }
    double timeout() const { return timeout_; }

    // Runs the exchange on a worker thread; the caller's task waits without
    // blocking its thread, and the exchange finishes even when nobody waits
    // for it any more. The sends of one client, and of its copies, reach the
    // helper in the order they were made, which is the order the helper
    // carries them out in: a later ENABLE never overtakes an earlier DISABLE
    // on its way. Only the writing waits for the sends before; the replies
    // are awaited side by side.
    Task<std::string> send(std::string command) override;

    // One reading each, sent like any command and read with parseFlag:
    // whether sleep is disabled (STATUS), whether Low Power Mode is on
    // (LOWPOWER_STATUS).
    Task<bool> sleepDisabled();
    Task<bool> lowPowerMode();

    // STATUS, then LOWPOWER_STATUS, blocking, for a caller already on a
    // worker thread; the first error thrown ends it.
    HelperFlags readFlags() const;

    // The blocking exchange behind send (helperExchange on this client's
    // socket and time-out).
    std::string exchange(std::string_view command) const;

    // "1" (after trimming) is true, "0" false; anything else throws
    // invalidResponse carrying the text as passed.
    static bool parseFlag(std::string_view reply);

private:
    MainExecutor* executor_;
    std::string socketPath_;
    double timeout_;
    std::shared_ptr<TurnOrder> sendOrder_;
};

} // namespace qvn
