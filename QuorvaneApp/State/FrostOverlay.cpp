/*
 * Keeps a map of groups by app name, with no windows behind them. A group enters through show and
 * leaves through melt or closeAll, which mark it closed before dropping it, so whoever still holds
 * the shared pointer can see that it ended.
 */
#include "QuorvaneApp/State/FrostOverlay.hpp"

#include <utility>

namespace qvn {

FrostOverlay::Factory WindowlessFrostOverlay::factory() {
    return [](Hooks hooks) { return std::make_unique<WindowlessFrostOverlay>(std::move(hooks)); };
}

void WindowlessFrostOverlay::show(const SampledApp& app) {
    if (hooks_.effect() == FrostEffect::off || groups_.contains(app.name)) return;
    groups_.emplace(app.name, std::make_shared<Group>(Group{app.name, false}));
}

void WindowlessFrostOverlay::melt(const std::string& name, bool) {
    const auto group = groups_.find(name);
    if (group == groups_.end()) return;
    group->second->closed = true;
    groups_.erase(group);
}

void WindowlessFrostOverlay::prune(const std::set<std::string>& keeping) {
    // groupNames returns a copy, so melt can erase from the map while this loop runs.
    for (const std::string& name : groupNames()) {
        if (!keeping.contains(name)) melt(name, true);
    }
}

void WindowlessFrostOverlay::reapplySettings() {
    if (hooks_.effect() == FrostEffect::off) closeAll();
}

void WindowlessFrostOverlay::tearDown() { closeAll(); }

void WindowlessFrostOverlay::closeAll() {
    for (auto& [name, group] : groups_) group->closed = true;
    groups_.clear();
}

std::vector<std::string> WindowlessFrostOverlay::groupNames() const {
    std::vector<std::string> names;
    for (const auto& [name, group] : groups_) names.push_back(name);
    return names;
}

} // namespace qvn
