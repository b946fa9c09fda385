#pragma once
// The Dock as tests meet it: records the badge, every icon and every
// redraw, and asks the app for its menu or clicks the tile on request.

#include "QuorvaneApp/Shell/Dock.hpp"

#include <vector>

namespace qvn {

class SimulatedDock final : public Dock {
public:
    explicit SimulatedDock(Requests requests) : requests_(std::move(requests)) {}

    // A factory that also leaves a pointer to each form it makes in `made`.
    static Factory factory(SimulatedDock*& made);

    void setBadgeLabel(std::optional<std::string> label) override { badge_ = std::move(label); }
    void setIcon(const QImage& icon) override { icons_.push_back(icon); }
    void redraw() override { ++redraws_; }

    const std::optional<std::string>& badge() const { return badge_; }
    // Every icon set, in order.
    const std::vector<QImage>& icons() const { return icons_; }
    int redraws() const { return redraws_; }

    // A right click on the tile.
    std::vector<StatusMenuEntry> menu() const;
    void choose(const StatusMenuEntry& entry) const;
    // A click on the tile.
    void reopen() const;

private:
    Requests requests_;
    std::optional<std::string> badge_;
    std::vector<QImage> icons_;
    int redraws_ = 0;
};

} // namespace qvn
