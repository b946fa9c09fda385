#pragma once
// The failure a control command or argument check throws to answer with a
// stated error code, and the checks every command shares.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qvn {

class ControlFailure : public std::runtime_error {
public:
    ControlFailure(std::string code, const std::string& message)
        : std::runtime_error(message), code_(std::move(code)), message_(message) {}

    const std::string& code() const { return code_; }
    // The whole text; what() ends at its first NUL character.
    const std::string& message() const { return message_; }

private:
    std::string code_;
    std::string message_;
};

// The argument `key` of an args object; JSON null when absent, so the checks
// treat absent and null alike.
const nlohmann::json& controlArgument(const nlohmann::json& args, std::string_view key);

// Each check returns the value or throws ControlFailure "bad_request" with a
// message naming `key`.

// true, false or any number (non-zero is true).
bool requireBool(const nlohmann::json& value, std::string_view key);

// A string with something besides spaces and tabs; returned as received.
std::string requireString(const nlohmann::json& value, std::string_view key);

// As requireString, and no longer than `maxBytes`, neither as received nor
// as the system's JSON files write it (escapes included): a text bound for a
// file is bounded by what it takes there.
std::string requireStringWithin(const nlohmann::json& value, std::string_view key, std::size_t maxBytes);

// A number with no fractional part that fits 64 bits; true and false count
// as 1 and 0.
std::int64_t requireInt(const nlohmann::json& value, std::string_view key);

// An optional flag: true, false or a number give their Boolean value,
// anything else (absent included) the fallback. Never fails.
bool optionalFlag(const nlohmann::json& args, std::string_view key, bool fallback);

// Whether args carries `confirm` as true or a non-zero number.
bool isConfirmed(const nlohmann::json& args);

// Throws "busy" while `running`: a change that another of its kind holds off
// is no bad request, and a bridge may send it again once that one ends.
void requireNoOtherChange(bool running, std::string_view what);

} // namespace qvn
