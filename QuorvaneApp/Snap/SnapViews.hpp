#pragma once
// The views the snapshot tool can draw, each with the keys of its view
// state. A view issue adds its row.

#include "QuorvaneApp/Snap/Fixture/SnapFixture.hpp"

#include <functional>
#include <map>
#include <string>
#include <vector>

class QWidget;

namespace qvn {

class AppState;

struct SnapView {
    std::string name;
    std::string description;
    std::map<std::string, FixtureKind> viewKeys;
    std::function<QWidget*(AppState& state, const nlohmann::json& viewState)> make;
};

const std::vector<SnapView>& snapViews();
const SnapView* findSnapView(const std::string& name);

} // namespace qvn
