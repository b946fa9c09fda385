#include "QVNCore/Support/Json.hpp"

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
    try {
        return nlohmann::json::parse(text);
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

} // namespace qvn
