/*
 * Reads optional members of a JSON object by key. Each reader goes through presentMember, so an
 * absent member and a null one both give nothing, while a value of the wrong kind throws a
 * JsonError that names the key.
 */
#include "QVNCore/Support/JsonMembers.hpp"

#include <nlohmann/json.hpp>

namespace qvn {

const nlohmann::json* presentMember(const nlohmann::json& object, const std::string& key) {
    // find() gives end() for a value that is not an object, so that counts as absent too.
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

std::optional<std::vector<const nlohmann::json*>> optionalArrayElements(const nlohmann::json& object,
                                                                         const std::string& key,
                                                                         const char* expected) {
    const nlohmann::json* value = presentMember(object, key);
    if (value == nullptr) return std::nullopt;
    if (!value->is_array()) throwWrongKind(key, expected);
    std::vector<const nlohmann::json*> elements;
    // The pointers lead into the caller's document and hold only while it lives and this array is
    // unchanged.
    for (const nlohmann::json& element : *value) elements.push_back(&element);
    return elements;
}

void throwWrongKind(const std::string& key, const char* expected) {
    throw JsonError("\"" + key + "\" is not " + expected);
}

std::optional<bool> optionalBool(const nlohmann::json& object, const std::string& key) {
    const nlohmann::json* value = presentMember(object, key);
    if (value == nullptr) return std::nullopt;
    // Checked before get(), which would throw the library's own error without the key; 0 and 1 are
    // refused as well.
    if (!value->is_boolean()) throwWrongKind(key, "a Boolean");
    return value->get<bool>();
}

std::optional<double> optionalNumber(const nlohmann::json& object, const std::string& key) {
    const nlohmann::json* value = presentMember(object, key);
    if (value == nullptr) return std::nullopt;
    // Integers pass too: 300 reads as 300.0, and one beyond 2^53 may be rounded.
    if (!value->is_number()) throwWrongKind(key, "a number");
    return value->get<double>();
}

std::optional<std::string> optionalString(const nlohmann::json& object, const std::string& key) {
    const nlohmann::json* value = presentMember(object, key);
    if (value == nullptr) return std::nullopt;
    if (!value->is_string()) throwWrongKind(key, "a string");
    return value->get<std::string>();
}

std::optional<std::vector<std::string>> optionalStringArray(const nlohmann::json& object,
                                                            const std::string& key) {
    const nlohmann::json* value = presentMember(object, key);
    if (value == nullptr) return std::nullopt;
    if (!value->is_array()) throwWrongKind(key, "an array of strings");
    std::vector<std::string> texts;
    // One element of another kind, null included, refuses the whole array; an empty array gives an
    // empty vector, distinct from nothing.
    for (const nlohmann::json& element : *value) {
        if (!element.is_string()) throwWrongKind(key, "an array of strings");
        texts.push_back(element.get<std::string>());
    }
    return texts;
}

} // namespace qvn
