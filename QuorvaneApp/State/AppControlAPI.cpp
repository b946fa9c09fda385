/*
 * Answers one control request, a JSON text, with one JSON text. handle() parses the envelope and
 * checks its fields, dispatch() finds the command in the table and awaits its handler, and reply()
 * builds the answer for success and failure alike. Handlers report trouble by throwing, and
 * handle() turns the exception into an error object with a code and a message.
 */
#include "QuorvaneApp/State/AppControlAPI.hpp"

#include "QuorvaneApp/State/ControlFailure.hpp"
#include "QVNCore/Support/Json.hpp"
#include "QVNCore/Support/Text.hpp"

#include <chrono>
#include <cmath>
#include <exception>
#include <utility>

namespace qvn {
namespace {

// The reply goes out before the quit sequence closes the server.
constexpr auto kQuitDelay = std::chrono::milliseconds(200);

nlohmann::json errorObject(std::string_view code, std::string_view message) {
    return {{"code", code}, {"message", message}};
}

// Replaces invalid UTF-8 in texts and keys; false when a number is not
// finite (the writer would silently turn it into null).
bool mendForReply(nlohmann::json& value) {
    if (value.is_number_float()) return std::isfinite(value.get<double>());
    if (value.is_string()) {
        auto& text = value.get_ref<std::string&>();
        if (!isValidUtf8(text)) text = decodeUtf8Lossy(text);
        return true;
    }
    if (value.is_array()) {
        for (auto& element : value) {
            if (!mendForReply(element)) return false;
        }
        return true;
    }
    if (!value.is_object()) return true;
    // An object's keys cannot be changed in place, so the object is rebuilt member by member. Two
    // keys that decode to the same text leave one entry, the later one's value.
    nlohmann::json mended = nlohmann::json::object();
    for (auto& [key, member] : value.items()) {
        if (!mendForReply(member)) return false;
        mended[decodeUtf8Lossy(key)] = std::move(member);
    }
    value = std::move(mended);
    return true;
}

} // namespace

AppControlAPI::AppControlAPI(Executor& mainExecutor, std::function<void()> quit, ControlCommandTable commands)
    : mainExecutor_(mainExecutor), quitHook_(std::move(quit)), commands_(std::move(commands)) {
    // Replaces an app.quit entry the caller's table may hold, so the built-in one wins. The lambda
    // keeps a pointer to this object and is valid only while the object stays at this address.
    commands_.insert_or_assign("app.quit", [this](const nlohmann::json& args) { return this->quit(args); });
}

Task<std::string> AppControlAPI::handle(std::string request) {
    nlohmann::json envelope;
    try {
        envelope = parseJson(request);
    } catch (const JsonError&) {
    }
    // After a parse error the envelope is still null, so malformed text and valid JSON such as [1]
    // both end here, with an empty id.
    if (!envelope.is_object()) co_return reply("", false, std::nullopt, errorObject("bad_request", "Invalid JSON."));
    const auto& idMember = controlArgument(envelope, "id");
    // An id that is not a string is not converted: 7 is answered as an empty id.
    const std::string id = idMember.is_string() ? idMember.get<std::string>() : "";
    const auto& command = controlArgument(envelope, "command");
    if (!command.is_string() || command.get_ref<const std::string&>().empty()) {
        co_return reply(id, false, std::nullopt, errorObject("bad_request", "Missing command."));
    }
    const auto& argsMember = controlArgument(envelope, "args");
    // Missing args, or args of another type, become an empty object, so handlers can look members
    // up without checking the type first.
    nlohmann::json args = argsMember.is_object() ? argsMember : nlohmann::json::object();
    std::optional<nlohmann::json> error;
    try {
        auto result = co_await dispatch(command.get<std::string>(), std::move(args));
        co_return reply(id, true, std::move(result), std::nullopt);
    } catch (const ControlFailure& failure) {
        // A ControlFailure keeps its own code; other standard exceptions share "failed". The
        // command "foo", when not in the table, gives unknown_command with "Unknown command: foo".
        error = errorObject(failure.code(), failure.what());
    } catch (const std::exception& failure) {
        error = errorObject("failed", failure.what());
    }
    co_return reply(id, false, std::nullopt, std::move(error));
}

// `args` is held by value in this coroutine's frame, because a handler such as app.quit's receives
// a reference that must stay valid while it is suspended.
Task<nlohmann::json> AppControlAPI::dispatch(std::string command, nlohmann::json args) {
    const auto found = commands_.find(command);
    if (found == commands_.end()) throw ControlFailure("unknown_command", "Unknown command: " + command);
    co_return co_await found->second(args);
}

std::string AppControlAPI::reply(std::string_view id, bool ok, std::optional<nlohmann::json> result,
                                 std::optional<nlohmann::json> error) {
    nlohmann::json envelope = {{"id", decodeUtf8Lossy(id)}, {"ok", ok}};
    if (result) envelope["result"] = std::move(*result);
    if (error) envelope["error"] = std::move(*error);
    if (!mendForReply(envelope)) {
        envelope.erase("result");
        envelope["ok"] = false;
        envelope["error"] = errorObject("failed", "Result was not JSON-serialisable.");
    }
    try {
        return toCompactJson(envelope);
    } catch (const std::exception&) {
        // Last resort when writing throws: an empty object is still JSON, so the caller gets a
        // text and no exception.
        return "{}";
    }
}

Task<nlohmann::json> AppControlAPI::quit(const nlohmann::json& args) {
    // Checked before anything is scheduled. The failure passes through dispatch() to handle(),
    // which answers it with the code "confirmation".
    if (!isConfirmed(args)) throw ControlFailure("confirmation", "app.quit needs confirm=true.");
    mainExecutor_.postAfter(kQuitDelay, quitHook_);
    co_return nlohmann::json{{"quitting", true}};
}

} // namespace qvn
