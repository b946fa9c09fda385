/*
 * Carries a request from text to reply. handle() decodes the envelope, takes a place for a long
 * command and awaits dispatch(), which finds the command in the table; the result or the failure
 * then goes through reply(), which makes sure it can be written as JSON. overdue() decodes the
 * same request text again by itself, so it can answer under the same id while handle() still
 * waits. The count of long commands is shared between the object and the frames of the commands
 * that hold a place.
 */
#include "QuorvaneApp/State/Control/AppControlAPI.hpp"

#include "QuorvaneApp/State/Control/ControlFailure.hpp"
#include "QVNCore/Support/Json.hpp"
#include "QVNCore/Support/JsonTextEncoding.hpp"
#include "QVNCore/Support/Text.hpp"

#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <memory>
#include <utility>

namespace qvn {
namespace {

// The reply goes out before the quit sequence closes the server.
constexpr auto kQuitDelay = std::chrono::milliseconds(200);

nlohmann::json errorObject(std::string_view code, std::string_view message) {
    return {{"code", code}, {"message", message}};
}

// False when a number is not finite: the writer would silently turn it
// into null.
bool isWritable(const nlohmann::json& value) {
    // Floats are the only numbers that can fail here. One bad element at any depth refuses the
    // whole value: {"a": [1, NaN]} gives false.
    if (value.is_number_float()) return std::isfinite(value.get<double>());
    if (!value.is_structured()) return true;
    for (const auto& element : value) {
        if (!isWritable(element)) return false;
    }
    return true;
}

// Replaces invalid UTF-8 in texts and keys, which the writer would throw on.
nlohmann::json withValidText(const nlohmann::json& value) {
    if (value.is_string()) return decodeUtf8Lossy(value.get_ref<const std::string&>());
    if (value.is_array()) {
        nlohmann::json mended = nlohmann::json::array();
        for (const auto& element : value) mended.push_back(withValidText(element));
        return mended;
    }
    if (!value.is_object()) return value;
    nlohmann::json mended = nlohmann::json::object();
    // Keys that become equal once mended share one entry, and the later member overwrites the
    // earlier.
    for (const auto& [key, member] : value.items()) mended[decodeUtf8Lossy(key)] = withValidText(member);
    return mended;
}

// A deletion measures and removes for as long as the cache takes; the purge
// and the file panel wait for the user. Cutting them would lose a result
// the caller cannot read anywhere else.
bool waitsAsLongAsItTakes(std::string_view command) {
    return command == "disk.delete" || command == "disk.purge" || command == "files.pick";
}

// A place among the long commands running at once, given back when the
// command's frame ends, wherever that happens.
class LongCommandSlot {
public:
    static std::optional<LongCommandSlot> take(const std::shared_ptr<std::atomic<int>>& running) {
        // fetch_add returns the count before the addition: with a limit of 4, callers that see 0
        // to 3 get a place, and one that sees 4 is refused and takes its own addition back. Adding
        // first, instead of reading and then adding, keeps two threads from both getting the last
        // place.
        if (running->fetch_add(1) < AppControlAPI::kLongCommandsAtOnce) return LongCommandSlot(running);
        --*running;
        return std::nullopt;
    }
    // Moving leaves the other slot's pointer null, so its destructor does not give the same place
    // back a second time.
    LongCommandSlot(LongCommandSlot&& other) noexcept : running_(std::move(other.running_)) {}
    LongCommandSlot& operator=(LongCommandSlot&&) = delete;
    ~LongCommandSlot() {
        if (running_) --*running_;
    }

private:
    explicit LongCommandSlot(std::shared_ptr<std::atomic<int>> running) : running_(std::move(running)) {}
    std::shared_ptr<std::atomic<int>> running_;
};

nlohmann::json busyError(const std::string& command) {
    return errorObject("busy", command + " was not started: " + decimalText(AppControlAPI::kLongCommandsAtOnce) +
                                   " commands that wait on the user or on a long removal are running; try again "
                                   "once one has ended.");
}

// The request's JSON object, or null when it is none.
nlohmann::json decodeEnvelope(const std::string& request) {
    try {
        if (const std::optional<std::string> text = jsonTextAsUtf8(request)) {
            nlohmann::json envelope = parseJson(*text);
            if (envelope.is_object()) return envelope;
        }
    } catch (const JsonError&) {
    }
    return nullptr;
}

// A member that is not a string reads as empty, so a request with the id 7 instead of "7" is
// answered with an empty id.
std::string textMember(const nlohmann::json& envelope, std::string_view key) {
    const auto& member = controlArgument(envelope, key);
    return member.is_string() ? member.get<std::string>() : "";
}

} // namespace

AppControlAPI::AppControlAPI(Executor& mainExecutor, std::function<void()> quit, ControlCommandTable commands)
    : mainExecutor_(mainExecutor), quitHook_(std::move(quit)), commands_(std::move(commands)) {
    // Replaces a row of that name in the given table, so app.quit always asks for confirmation.
    // The row captures this: the object must stay at its address for as long as the row can be
    // called.
    commands_.insert_or_assign("app.quit", [this](const nlohmann::json& args) { return this->quit(args); });
}

Task<std::string> AppControlAPI::handle(std::string request) {
    const nlohmann::json envelope = decodeEnvelope(request);
    if (!envelope.is_object()) co_return reply("", false, std::nullopt, errorObject("bad_request", "Invalid JSON."));
    const std::string id = textMember(envelope, "id");
    const auto& command = controlArgument(envelope, "command");
    if (!command.is_string() || command.get_ref<const std::string&>().empty()) {
        co_return reply(id, false, std::nullopt, errorObject("bad_request", "Missing command."));
    }
    // Refers into the envelope, which lives in this coroutine's frame and so outlasts the wait
    // below.
    const std::string& name = command.get_ref<const std::string&>();
    const bool isLong = waitsAsLongAsItTakes(name);
    // Held by the frame and not just by the call, so the place stays taken until the command has
    // ended, by result or by exception. Other commands take no place and are not limited here.
    const std::optional<LongCommandSlot> slot = isLong ? LongCommandSlot::take(longRunning_) : std::nullopt;
    if (isLong && !slot) co_return reply(id, false, std::nullopt, busyError(name));
    const auto& argsMember = controlArgument(envelope, "args");
    nlohmann::json args = argsMember.is_object() ? argsMember : nlohmann::json::object();
    std::optional<nlohmann::json> error;
    try {
        auto result = co_await dispatch(name, std::move(args));
        co_return reply(id, true, std::move(result), std::nullopt);
    } catch (const ControlFailure& failure) {
        // A stated failure keeps its own code; other standard exceptions share the code "failed"
        // and pass on their text.
        error = errorObject(failure.code(), failure.message());
    } catch (const std::exception& failure) {
        error = errorObject("failed", failure.what());
    }
    co_return reply(id, false, std::nullopt, std::move(error));
}

// Works from the request text alone and touches no member, which is what lets it run beside the
// command. Text that does not decode gives an empty command and id, and still gets a reply.
std::optional<std::string> AppControlAPI::overdue(const std::string& request) {
    const nlohmann::json envelope = decodeEnvelope(request);
    const std::string command = envelope.is_object() ? textMember(envelope, "command") : "";
    if (waitsAsLongAsItTakes(command)) return std::nullopt;
    const std::string id = envelope.is_object() ? textMember(envelope, "id") : "";
    return reply(id, false, std::nullopt,
                 errorObject("still_running", command + " is still running; the app finishes it on its own, and a "
                                                        "later request reads its outcome."));
}

// Both parameters are taken by value and live in this frame. The command receives args by
// reference, and awaiting it here keeps that reference valid until its task has ended.
Task<nlohmann::json> AppControlAPI::dispatch(std::string command, nlohmann::json args) {
    const auto found = commands_.find(command);
    if (found == commands_.end()) throw ControlFailure("unknown_command", "Unknown command: " + command);
    co_return co_await found->second(args);
}

std::string AppControlAPI::reply(std::string_view id, bool ok, std::optional<nlohmann::json> result,
                                 std::optional<nlohmann::json> error) {
    nlohmann::json envelope = {{"id", id}, {"ok", ok}};
    // A result is tested before it enters the envelope; when it fails, the error set below
    // replaces the one passed in, so a reply never carries both a refused result and ok true.
    if (result && isWritable(*result)) {
        envelope["result"] = std::move(*result);
    } else if (result) {
        // Written as success, an error object would be read as data.
        envelope["ok"] = false;
        error = errorObject("failed", "Result was not JSON-serialisable.");
    }
    if (error) envelope["error"] = std::move(*error);
    try {
        // The whole envelope is mended, not only the result, since the id comes from the request
        // and an error's text may come from an exception.
        return toCompactJson(withValidText(envelope));
    } catch (const std::exception&) {
        // Nothing more can be reported once writing itself has failed; an empty object still gives
        // the caller a line that parses.
        return "{}";
    }
}

Task<nlohmann::json> AppControlAPI::quit(const nlohmann::json& args) {
    if (!isConfirmed(args)) throw ControlFailure("confirmation", "app.quit needs confirm=true.");
    // Posted after the confirmation test, so a refused request schedules nothing. The hook is
    // passed on without being moved from, so it is still there for a later request.
    mainExecutor_.postAfter(kQuitDelay, quitHook_);
    co_return nlohmann::json{{"quitting", true}};
}

} // namespace qvn
