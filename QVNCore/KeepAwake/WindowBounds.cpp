/*
 * Converts a window frame to and from a JSON object with four numeric members.
 */
#include "QVNCore/KeepAwake/WindowBounds.hpp"

#include "QVNCore/Support/JsonMembers.hpp"

#include <nlohmann/json.hpp>

namespace qvn {
namespace {

// Turns an absent number into an error, where optionalNumber() returns nothing.
double requiredNumber(const nlohmann::json& object, const std::string& key) {
    const auto number = optionalNumber(object, key);
    if (!number) throwWrongKind(key, "a number");
    return *number;
}

} // namespace

void to_json(nlohmann::json& json, const WindowBounds& bounds) {
    json = {{"x", bounds.x}, {"y", bounds.y}, {"width", bounds.width}, {"height", bounds.height}};
}

void from_json(const nlohmann::json& json, WindowBounds& bounds) {
    if (!json.is_object()) throw JsonError("\"windowBounds\" is not an object");
    // All four numbers are read before the assignment, so a missing one throws and leaves `bounds`
    // unchanged.
    bounds = {requiredNumber(json, "x"), requiredNumber(json, "y"), requiredNumber(json, "width"),
              requiredNumber(json, "height")};
}

} // namespace qvn
