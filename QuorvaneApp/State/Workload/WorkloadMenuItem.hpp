#pragma once
// One entry of a Workload menu: a button with its action, a divider, a
// submenu or a line of text.

#include "QuorvaneApp/State/UIText.hpp"
#include "QuorvaneApp/State/Workload/WorkloadAction.hpp"

#include <optional>
#include <vector>

namespace qvn::WorkloadTab {

struct MenuItem {
    enum class Kind { button, divider, submenu, text };

    Kind kind = Kind::button;
    UIText title;
    bool checked = false; // drawn with the "checkmark" symbol
    bool enabled = true;
    std::optional<WorkloadAction> action;
    std::vector<MenuItem> items; // a submenu's

    bool operator==(const MenuItem&) const = default;

    static MenuItem button(UIText title, WorkloadAction action, bool checked = false) {
        return {Kind::button, std::move(title), checked, true, std::move(action), {}};
    }
    static MenuItem divider() { return {Kind::divider, {}, false, true, std::nullopt, {}}; }
};

} // namespace qvn::WorkloadTab
