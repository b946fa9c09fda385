#pragma once
// The dashboard window's own close, minimise and zoom buttons in a clear
// 76 × 28 band: three 13-point circles, glass or flat by the rules of
// GlassTrafficLightsLook, dimmed when the window is not the active one.
// Only the hovered circle shows its symbol. Each forwards its click to its
// action; the view itself decides nothing about the window.

#include "QuorvaneApp/State/Kit/GlassTrafficLightsLook.hpp"

#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QAbstractButton;

namespace qvn {

class GlassTrafficLights final : public QWidget {
public:
    struct Actions {
        std::function<void()> close;
        std::function<void()> minimize;
        std::function<void()> zoom;
    };

    explicit GlassTrafficLights(Actions actions, QWidget* parent = nullptr);

    QAbstractButton& button(TrafficLightKind kind) const;

    // The pointer's moves, as the buttons report them.
    void pointerEntered(TrafficLightKind kind);
    void pointerLeft(TrafficLightKind kind);
    std::optional<TrafficLightKind> hovered() const { return hovered_; }

    // Whether the circles are drawn as in the key window: the window's own
    // state unless a snapshot holds it.
    bool drawsAsKeyWindow() const;
    void showAsKeyWindow(std::optional<bool> keyWindow);

private:
    void setHovered(std::optional<TrafficLightKind> hovered);

    Actions actions_;
    std::array<QAbstractButton*, 3> buttons_{};
    std::optional<TrafficLightKind> hovered_;
    std::optional<bool> keyWindow_;
};

} // namespace qvn
