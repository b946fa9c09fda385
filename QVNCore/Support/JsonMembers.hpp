#pragma once
// Member readers for the system's lenient-per-member, strict-per-type file
// formats: an absent member or a null gives nothing, a present value of the
// wrong JSON kind throws JsonError naming the member.

#include "QVNCore/Support/CheckedInteger.hpp"
#include "QVNCore/Support/JsonError.hpp"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qvn {

// The member's value, or nullptr when `object` lacks it or holds null.
const nlohmann::json* presentMember(const nlohmann::json& object, const std::string& key);

[[noreturn]] void throwWrongKind(const std::string& key, const char* expected);

std::optional<bool> optionalBool(const nlohmann::json& object, const std::string& key);

// Any JSON number, integer or fraction.
std::optional<double> optionalNumber(const nlohmann::json& object, const std::string& key);

std::optional<std::string> optionalString(const nlohmann::json& object, const std::string& key);

// The value a member reader gave, or JsonError saying the member is missing.
template <class T>
T requireMember(std::optional<T> value, const std::string& key) {
    if (!value) throw JsonError("\"" + key + "\" is missing");
    return std::move(*value);
}

// Every element must be a string.
std::optional<std::vector<std::string>> optionalStringArray(const nlohmann::json& object,
                                                            const std::string& key);

// The value of a member read with one of the readers here; throws JsonError
// saying the member is missing when there is none.
template <class Value>
Value requiredMember(std::optional<Value> value, const std::string& key) {
    if (!value) throw JsonError("\"" + key + "\" is missing");
    return std::move(*value);
}

template <std::integral Int>
std::optional<Int> optionalInteger(const nlohmann::json& object, const std::string& key) {
    const nlohmann::json* value = presentMember(object, key);
    if (value == nullptr) return std::nullopt;
    const auto integer = checkedInteger<Int>(*value);
    if (!integer) throwWrongKind(key, "an integer");
    return integer;
}

// The elements of an array member; nothing when `object` lacks it or holds
// null, and JsonError saying the member is not `expected` when it is no
// array.
std::optional<std::vector<const nlohmann::json*>> optionalArrayElements(const nlohmann::json& object,
                                                                         const std::string& key,
                                                                         const char* expected);

// Every element must be an integer.
template <std::integral Int>
std::optional<std::vector<Int>> optionalIntegerArray(const nlohmann::json& object, const std::string& key) {
    const auto elements = optionalArrayElements(object, key, "an array of integers");
    if (!elements) return std::nullopt;
    std::vector<Int> integers;
    for (const nlohmann::json* element : *elements) {
        const auto integer = checkedInteger<Int>(*element);
        if (!integer) throwWrongKind(key, "an array of integers");
        integers.push_back(*integer);
    }
    return integers;
}

} // namespace qvn
