#pragma once
// The app's tile in the Dock: its icon, the badge in the icon's corner and
// what the Dock asks of the app (its menu, a click on the tile). The delegate
// sets the icon and the badge and then has the tile redrawn.
//
// Two forms. The Qt form puts the icon, badge painted in, on the
// application and its windows: Qt 6.4 has no badge call, and no taskbar here
// asks an app for a Dock menu or tells it of a click, so the status menu
// carries the unfreeze entries instead. The simulated form records what it
// is given and lets tests ask for the menu and click the tile.

#include "QuorvaneApp/State/StatusMenuModel.hpp"

#include <QImage>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qvn {

class Dock {
public:
    struct Requests {
        // The Dock menu, built each time the Dock asks; empty shows only the
        // Dock's own entries.
        std::function<std::vector<StatusMenuEntry>()> menu;
        // An entry chosen from that menu.
        std::function<void(const StatusMenuEntry&)> perform;
        // The user clicked the tile while the app runs.
        std::function<void()> reopen;
    };
    using Factory = std::function<std::unique_ptr<Dock>(Requests)>;

    virtual ~Dock() = default;

    // None removes the badge.
    virtual void setBadgeLabel(std::optional<std::string> label) = 0;
    virtual void setIcon(const QImage& icon) = 0;
    // Shows the icon and the badge as set now.
    virtual void redraw() = 0;

    // The Qt form; it has no use for the requests.
    static std::unique_ptr<Dock> makeQt(Requests requests);
};

} // namespace qvn
