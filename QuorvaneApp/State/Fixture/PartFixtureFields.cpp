#include "QuorvaneApp/State/Fixture/PartFixtureFields.hpp"

#include "QuorvaneApp/State/AppState.hpp"
#include "QVNCore/Support/EnumTexts.hpp"

#include <optional>

namespace qvn {
namespace {

std::optional<Tone> parseTone(const std::string& text) {
    if (text == "info") return Tone::info;
    if (text == "warning") return Tone::warning;
    if (text == "error") return Tone::error;
    return std::nullopt;
}

void applyBanner(AppState& state, const nlohmann::json& banner) {
    for (const auto& [name, value] : banner.items()) {
        if (name != "text" && name != "tone") throw FixtureError("unknown member \"banner." + name + "\"");
        expectKind(value, FixtureKind::text, "banner." + name);
    }
    const std::optional<Tone> tone = parseTone(banner.value("tone", "info"));
    if (!tone) throw FixtureError("\"banner.tone\" must be \"info\", \"warning\" or \"error\"");
    state.context().showBanner(banner.value("text", ""), *tone);
}

void applyRequestedTab(AppState& state, const nlohmann::json& name) {
    const std::optional<DashboardTab> tab = parseEnum<DashboardTab>(name.get<std::string>());
    if (!tab) throw FixtureError("\"requestedTab\" must name a tab, e.g. \"Disk\"");
    state.dashboard().requestTab(*tab);
}

template <class Enum>
Enum configValue(const nlohmann::json& value, const std::string& name) {
    expectKind(value, FixtureKind::text, "config." + name);
    const std::optional<Enum> parsed = parseEnum<Enum>(value.get<std::string>());
    if (!parsed) throw FixtureError("\"config." + name + "\" has an unknown value");
    return *parsed;
}

// The settings through the store's setters, as the views change them.
void applyConfig(AppState& state, const nlohmann::json& config) {
    SessionStore& store = state.session().store();
    for (const auto& [name, value] : config.items()) {
        if (name == "frostEffect") {
            store.setFrostEffect(configValue<FrostEffect>(value, name));
        } else if (name == "frostVisibility") {
            store.setFrostVisibility(configValue<FrostVisibility>(value, name));
        } else if (name == "frostAnimation") {
            store.setFrostAnimation(configValue<FrostAnimation>(value, name));
        } else {
            throw FixtureError("unknown member \"config." + name + "\"");
        }
    }
    state.session().refresh();
}

} // namespace

const std::vector<PartFixtureField>& partFixtureFields() {
    static const std::vector<PartFixtureField> fields{
        {"banner", FixtureKind::object, applyBanner},
        {"requestedTab", FixtureKind::text, applyRequestedTab},
        {"config", FixtureKind::object, applyConfig},
    };
    return fields;
}

const PartFixtureField* findPartFixtureField(const std::string& name) {
    for (const PartFixtureField& field : partFixtureFields()) {
        if (field.name == name) return &field;
    }
    return nullptr;
}

void applyPartFields(AppState& state, const nlohmann::json& partFields) {
    for (const PartFixtureField& field : partFixtureFields()) {
        if (const auto value = partFields.find(field.name); value != partFields.end()) field.apply(state, *value);
    }
}

} // namespace qvn
