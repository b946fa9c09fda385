#include "QVNCore/Support/Json.hpp"

#include <nlohmann/json.hpp>

namespace qvn {
namespace {

// Strings that reach a writer are valid UTF-8 everywhere in the system; one
// that is not is refused rather than written as a file nobody can read back.
std::string dumpChecked(const nlohmann::json& value, int indent) {
    try {
        return value.dump(indent);
    } catch (const nlohmann::json::exception& error) {
        throw JsonError(error.what());
    }
}

} // namespace

nlohmann::json parseJson(std::string_view text) {
    const auto limitDepth = [](int depth, nlohmann::json::parse_event_t, const nlohmann::json&) {
        if (depth >= kMaxJsonDepth) {  // the outermost value is at depth 0
            throw JsonError("JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
        }
        return true;
    };
    try {
        return nlohmann::json::parse(text, limitDepth);
    } catch (const nlohmann::json::exception& error) {
        throw JsonError(error.what());
    }
}

std::string toPrettyJson(const nlohmann::json& value) {
    return dumpChecked(value, 2) + "\n";
}

std::string toCompactJson(const nlohmann::json& value) {
    return dumpChecked(value, -1);
}

// The writer itself escapes, so the count can never drift from the files.
std::size_t jsonStringBytes(std::string_view text) {
    constexpr std::size_t kQuotes = 2;
    return toCompactJson(nlohmann::json(std::string(text))).size() - kQuotes;
}

} // namespace qvn
