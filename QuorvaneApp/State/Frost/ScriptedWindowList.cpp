/*
 * Answers window-list reads from data set by hand, in the property-list form that copyWindowInfo
 * returns. Windows are turned into dictionaries on each read, in the order given, unless a raw
 * answer is set, which takes their place.
 */
#include "QuorvaneApp/State/Frost/ScriptedWindowList.hpp"

namespace qvn {
namespace {

using platform::PropertyList;

PropertyList entry(const ScriptedWindow& window) {
    PropertyList::Dictionary bounds{{"X", {window.bounds.x}},
                                    {"Y", {window.bounds.y}},
                                    {"Width", {window.bounds.width}},
                                    {"Height", {window.bounds.height}}};
    return {PropertyList::Dictionary{{kWindowOwnerPID, {std::int64_t{window.ownerPID}}},
                                     {kWindowLayer, {window.layer}},
                                     {kWindowAlpha, {window.alpha}},
                                     {kWindowBounds, {std::move(bounds)}},
                                     {kWindowNumber, {window.number}}}};
}

} // namespace

std::optional<PropertyList> ScriptedWindowList::copyWindowInfo(std::uint32_t options) const {
    // Counted first, so a read answered with the raw value counts too.
    ++reads_;
    if (raw_) return *raw_;
    PropertyList::Array list;
    for (const ScriptedWindow& window : windows_) {
        // Only this exact value filters; with other options, hidden windows are listed as well.
        if (options == kWindowListOnScreenOnly && !window.onScreen) continue;
        list.push_back(entry(window));
    }
    return PropertyList{std::move(list)};
}

void ScriptedWindowList::setWindows(std::vector<ScriptedWindow> windows) {
    windows_ = std::move(windows);
    // Without this an earlier raw answer would go on hiding the new windows.
    raw_.reset();
}

// Leaves windows_ alone, so passing none brings the last windows back.
void ScriptedWindowList::setRaw(std::optional<PropertyList> raw) { raw_ = std::move(raw); }

} // namespace qvn
