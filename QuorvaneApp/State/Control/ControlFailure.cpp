/*
 * Turns loosely typed JSON arguments into checked C++ values. A command looks a member up with
 * controlArgument and passes the result to a require function, which returns the value or throws
 * through badRequest; optionalFlag falls back instead of throwing.
 */
#include "QuorvaneApp/State/Control/ControlFailure.hpp"

#include "QVNCore/Support/CheckedInteger.hpp"
#include "QVNCore/Support/Json.hpp"
#include "QVNCore/Support/Text.hpp"

#include <optional>

namespace qvn {
namespace {

// Being noreturn lets the checks end in this call without a return value after it.
[[noreturn]] void badRequest(std::string_view key, std::string_view rest) {
    throw ControlFailure("bad_request", std::string(key) + std::string(rest));
}

// nlohmann keeps Booleans apart from numbers; the checks read them as 0 and 1.
std::int64_t integerOf(const nlohmann::json& value, std::string_view key) {
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    if (const std::optional<std::int64_t> number = checkedInteger<std::int64_t>(value)) return *number;
    badRequest(key, " must be an integer.");
}

} // namespace

const nlohmann::json& controlArgument(const nlohmann::json& args, std::string_view key) {
    // Static, so the reference returned for a missing key stays valid; a found one points into
    // `args` and must not outlive it.
    static const nlohmann::json absent;
    if (!args.is_object()) return absent;
    const auto found = args.find(key);
    return found == args.end() ? absent : *found;
}

bool requireBool(const nlohmann::json& value, std::string_view key) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0;
    badRequest(key, " must be a boolean.");
}

std::string requireString(const nlohmann::json& value, std::string_view key) {
    // The type test comes first because get_ref throws nlohmann's own error on a non-string.
    if (!value.is_string() || isBlankLine(value.get_ref<const std::string&>())) {
        badRequest(key, " must be a non-empty string.");
    }
    return value.get<std::string>();
}

std::string requireStringWithin(const nlohmann::json& value, std::string_view key, std::size_t maxBytes) {
    std::string text = requireString(value, key);
    const std::string most = " must be at most " + std::to_string(maxBytes) + " bytes";
    if (text.size() > maxBytes) badRequest(key, most + ".");
    // Six quotes pass the first check at a limit of 10, but take at least 12 bytes once escaped
    // and are refused here.
    if (jsonStringBytes(text) > maxBytes) {
        badRequest(key, most + " as stored, where a quote or backslash takes 2 and a control character up to 6.");
    }
    return text;
}

std::int64_t requireInt(const nlohmann::json& value, std::string_view key) {
    // Text is refused here as not a number, while 1.5 passes and is refused by integerOf as not an
    // integer.
    if (!value.is_boolean() && !value.is_number()) badRequest(key, " must be a number.");
    return integerOf(value, key);
}

bool optionalFlag(const nlohmann::json& args, std::string_view key, bool fallback) {
    const auto& value = controlArgument(args, key);
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0;
    return fallback;
}

// The string "true" is neither Boolean nor number, so it does not confirm.
bool isConfirmed(const nlohmann::json& args) { return optionalFlag(args, "confirm", false); }

void requireNoOtherChange(bool running, std::string_view what) {
    if (running) throw ControlFailure("busy", "Another " + std::string(what) + " is running; try again once it has ended.");
}

} // namespace qvn
