/*
 * Reads a snapshot fixture and refuses it at the first member that is unknown or of the wrong
 * kind. Members are told apart by name: the general ones are decoded into SnapFixture at once,
 * while part fields are checked for their outer kind and kept as JSON until applyPartFields
 * decodes them. The view's own state is also kept as JSON, for checkViewState to compare with the
 * keys the view registered.
 */
#include "QuorvaneApp/Snap/Fixture/SnapFixture.hpp"

#include "QuorvaneApp/Snap/Fixture/PartFixtureFields.hpp"
#include "QVNCore/Support/FileReading.hpp"
#include "QVNCore/Support/TimeCodec.hpp"

#include <nlohmann/json.hpp>

#include <system_error>

namespace qvn {
namespace {

// A null is of no kind, so {"now": null} is an error and not the same as leaving the member out.
bool holds(const nlohmann::json& value, FixtureKind kind) {
    switch (kind) {
    case FixtureKind::boolean: return value.is_boolean();
    case FixtureKind::text: return value.is_string();
    case FixtureKind::number: return value.is_number();
    case FixtureKind::object: return value.is_object();
    case FixtureKind::array: return value.is_array();
    }
    return false;
}

bool flag(const nlohmann::json& value, const std::string& member) {
    expectKind(value, FixtureKind::boolean, member);
    return value.get<bool>();
}

std::string text(const nlohmann::json& value, const std::string& member) {
    expectKind(value, FixtureKind::text, member);
    return value.get<std::string>();
}

} // namespace

const char* kindName(FixtureKind kind) {
    switch (kind) {
    case FixtureKind::boolean: return "a Boolean";
    case FixtureKind::text: return "a text";
    case FixtureKind::number: return "a number";
    case FixtureKind::object: return "an object";
    case FixtureKind::array: return "an array";
    }
    return "a value";
}

// Given 5 for "lowMotion" and the boolean kind, this throws: "lowMotion" must be a Boolean.
void expectKind(const nlohmann::json& value, FixtureKind kind, const std::string& member) {
    if (!holds(value, kind)) throw FixtureError("\"" + member + "\" must be " + kindName(kind));
}

SnapFixture readSnapFixture(const nlohmann::json& fixture) {
    if (!fixture.is_object()) throw FixtureError("a fixture must be a JSON object");
    SnapFixture result;
    for (const auto& [name, value] : fixture.items()) {
        if (name == "snapView") {
            result.snapView = text(value, name);
        } else if (name == "now") {
            result.now = parseInternetDateTime(text(value, name));
            if (!result.now) throw FixtureError("\"now\" must be a date-time such as \"2026-12-14T05:52:54Z\"");
        } else if (name == "timeZone") {
            // Only checked to be a text; whether such a zone exists is not tested here.
            result.timeZone = text(value, name);
        } else if (name == "lowMotion") {
            result.lowMotion = flag(value, name);
        } else if (name == "reduceMotion") {
            result.reduceMotion = flag(value, name);
        } else if (name == "reduceTransparency") {
            result.reduceTransparency = flag(value, name);
        } else if (name == "systemGlass") {
            result.systemGlass = flag(value, name);
        } else if (name == "view") {
            expectKind(value, FixtureKind::object, name);
            result.view = value;
        } else if (const PartFixtureField* field = findPartFixtureField(name)) {
            // Checks the outer kind only; errors inside the value appear when its decoder runs.
            expectKind(value, field->kind, name);
            result.partFields[name] = value;
        } else {
            throw FixtureError("unknown member \"" + name + "\"");
        }
    }
    return result;
}

SnapFixture readSnapFixtureFile(const std::string& path) {
    std::string content;
    try {
        content = readWholeFile(path);
    } catch (const std::system_error& error) {
        // Turns a failed read into a FixtureError, so callers need to handle one type for
        // unreadable and malformed fixtures.
        throw FixtureError(error.what());
    }
    // The last argument turns parse exceptions off; bad text then gives a discarded value, tested
    // next.
    const nlohmann::json parsed = nlohmann::json::parse(content, nullptr, false);
    if (parsed.is_discarded()) throw FixtureError(path + " is not JSON");
    return readSnapFixture(parsed);
}

void checkViewState(const nlohmann::json& view, const std::map<std::string, FixtureKind>& keys) {
    for (const auto& [name, value] : view.items()) {
        const auto key = keys.find(name);
        // Keys may be absent, so an empty view passes.
        if (key == keys.end()) throw FixtureError("unknown member \"view." + name + "\"");
        expectKind(value, key->second, "view." + name);
    }
}

} // namespace qvn
