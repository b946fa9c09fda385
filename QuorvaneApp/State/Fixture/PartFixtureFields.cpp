#include "QuorvaneApp/State/Fixture/PartFixtureFields.hpp"

#include "QuorvaneApp/State/AppState.hpp"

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

} // namespace

const std::vector<PartFixtureField>& partFixtureFields() {
    static const std::vector<PartFixtureField> fields{
        {"banner", FixtureKind::object, applyBanner},
        {"requestedTab", FixtureKind::text, applyRequestedTab},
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
