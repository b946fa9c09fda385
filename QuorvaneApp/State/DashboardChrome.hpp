#pragma once
// What the dashboard draws around a tab's pane: each tab's subtitle, the
// header controls of each tab, the sidebar rows, the footer, and whether
// the sidebar's selection moves with the spring. Sizes are points; weights
// run from 400 (regular) to 700 (bold).

#include "QuorvaneApp/State/DashboardTab.hpp"
#include "QuorvaneApp/State/Kit/Palette.hpp"
#include "QuorvaneApp/State/UIText.hpp"
#include "QVNCore/KeepAwake/SessionKind.hpp"

#include <string_view>
#include <vector>

namespace qvn {

// The Timer tab's subtitle follows the session.
UIText tabSubtitle(DashboardTab tab, SessionKind session);

enum class HeaderAction { togglePin, showWorkloadGuide, toggleWorkloadSettings };

// A secondary-style button of a tab's header: a symbol, or a text and a
// symbol after it.
struct HeaderControl {
    HeaderAction action;
    std::string_view symbol;
    double symbolPoints = 12;
    // Empty for a symbol alone.
    UIText text;
    UIText help;
    UIText accessibleName;
    // Kept at its ideal size, never compressed.
    bool keepsIdealSize = false;

    bool operator==(const HeaderControl&) const = default;
};

// In the order they stand after the banner.
std::vector<HeaderControl> headerControls(DashboardTab tab, bool pinWindow);

struct SidebarRowLook {
    std::string_view symbol;
    UIText title;
    int weight = 400;
    Srgb colour;

    bool operator==(const SidebarRowLook&) const = default;
};

SidebarRowLook sidebarRow(DashboardTab tab, bool selected);

enum class FooterAction { sendFeedback, checkForUpdates };

struct FooterButton {
    FooterAction action;
    std::string_view symbol;
    // Also its help text and accessible name.
    UIText text;
    // Extra space above it.
    int topPadding = 0;

    bool operator==(const FooterButton&) const = default;
};

struct FooterLook {
    bool dotActive = false;
    UIText helperText;
    Srgb helperColour;
    std::vector<FooterButton> buttons;

    bool operator==(const FooterLook&) const = default;
};

FooterLook footerLook(bool helperReady);

} // namespace qvn
