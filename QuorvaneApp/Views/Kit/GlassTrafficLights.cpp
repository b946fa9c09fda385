/*
 * Draws a row of round window buttons and passes their clicks on to the caller's actions. The
 * buttons keep no hover state of their own: they report the pointer to the owner, which works out
 * the one hovered kind, stores it and repaints them. While painting, each button reads that kind
 * and the key-window state back from the owner.
 */
#include "QuorvaneApp/Views/Kit/GlassTrafficLights.hpp"

#include "QuorvaneApp/Views/Kit/Symbols.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"
#include "QuorvaneApp/Views/Kit/KitRoot.hpp"

#include <QAbstractButton>
#include <QEvent>
#include <QPaintEngine>
#include <QPainter>

namespace qvn {
namespace {

using Metrics = TrafficLightsMetrics;

class TrafficLightButton final : public QAbstractButton {
public:
    TrafficLightButton(const TrafficLight& light, GlassTrafficLights& owner)
        : QAbstractButton(&owner), light_(light), owner_(owner) {
        setFixedSize(Metrics::buttonSize, Metrics::buttonSize);
        const QString text = QString::fromUtf8(light.text.data(), static_cast<qsizetype>(light.text.size()));
        setToolTip(text);
        setAccessibleName(text);
    }

protected:
    void enterEvent(QEnterEvent* event) override {
        QAbstractButton::enterEvent(event);
        owner_.pointerEntered(light_.kind);
    }

    void leaveEvent(QEvent* event) override {
        QAbstractButton::leaveEvent(event);
        owner_.pointerLeft(light_.kind);
    }

    void changeEvent(QEvent* event) override {
        QAbstractButton::changeEvent(event);
        // The look depends on whether the window is active, so a change of activation needs a
        // repaint.
        if (event->type() == QEvent::ActivationChange) update();
    }

    bool hitButton(const QPoint& position) const override {
        // The test takes the middle of the pixel, not its corner: in a 13-point button, pixel 6 is
        // tested at 6.5, the exact centre.
        return hitsTrafficLight(position.x() + 0.5, position.y() + 0.5);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF square(rect());
        const TrafficLightLook look = trafficLightLook(light_.colour, owner_.drawsAsKeyWindow(), kitEnvironment(*this));
        const QPainterPath circle = glassShape(square, kCapsule);
        for (const Gradient& fill : look.fills) painter.fillPath(circle, gradientBrush(fill, square));
        if (look.outline) {
            constexpr double width = 0.5;
            // A stroke lies half on each side of its path. Inset by 0.25, the path of a 13-point
            // circle is 12.5 wide and its stroke ends exactly at the square's edge.
            const QRectF inner = square.adjusted(width / 2, width / 2, -width / 2, -width / 2);
            painter.strokePath(glassShape(inner, kCapsule), QPen(toQColor(*look.outline), width));
        }
        if (owner_.hovered() != light_.kind) return;
        // The ratio is that of the surface the engine draws to, which can differ from the widget's
        // own when painting is redirected into a pixmap.
        const QPixmap symbol =
            symbolPixmap(light_.symbol, Metrics::symbolSize, toQColor(Metrics::symbolPaint),
                         painter.paintEngine()->paintDevice()->devicePixelRatioF());
        QRectF target(0, 0, Metrics::symbolSize, Metrics::symbolSize);
        target.moveCenter(square.center());
        painter.drawPixmap(target.topLeft(), symbol);
    }

private:
    // A reference to the entry the constructor was given, which therefore has to outlive the
    // button.
    const TrafficLight& light_;
    GlassTrafficLights& owner_;
};

const std::function<void()>& actionOf(const GlassTrafficLights::Actions& actions, TrafficLightKind kind) {
    switch (kind) {
    case TrafficLightKind::close: return actions.close;
    case TrafficLightKind::minimize: return actions.minimize;
    case TrafficLightKind::zoom: break;
    }
    return actions.zoom;
}

} // namespace

GlassTrafficLights::GlassTrafficLights(Actions actions, QWidget* parent) : QWidget(parent), actions_(std::move(actions)) {
    setFixedSize(Metrics::width, Metrics::height);
    setAttribute(Qt::WA_NoSystemBackground);
    // Whole-number division: a 13-point button in the 28-point band starts at 7, leaving 8 below.
    const int top = (Metrics::height - Metrics::buttonSize) / 2;
    for (std::size_t index = 0; index < trafficLights().size(); ++index) {
        const TrafficLight& light = trafficLights()[index];
        auto* button = new TrafficLightButton(light, *this);
        button->move(Metrics::leadingPadding + static_cast<int>(index) * (Metrics::buttonSize + Metrics::spacing), top);
        connect(button, &QAbstractButton::clicked, this, [this, kind = light.kind] {
            // An action left empty makes the click do nothing; calling an empty function would
            // throw.
            if (const auto& action = actionOf(actions_, kind)) action();
        });
        buttons_[index] = button;
    }
}

QAbstractButton& GlassTrafficLights::button(TrafficLightKind kind) const {
    // The kind's number serves as the index, so trafficLights() has to list its entries in the
    // order of the enum.
    return *buttons_.at(static_cast<std::size_t>(kind));
}

void GlassTrafficLights::pointerEntered(TrafficLightKind kind) { setHovered(hoverAfterEnter(hovered_, kind)); }

void GlassTrafficLights::pointerLeft(TrafficLightKind kind) { setHovered(hoverAfterLeave(hovered_, kind)); }

void GlassTrafficLights::setHovered(std::optional<TrafficLightKind> hovered) {
    if (hovered == hovered_) return;
    hovered_ = hovered;
    // A move from one circle to another changes two of them, so all are repainted.
    for (QAbstractButton* button : buttons_) button->update();
}

bool GlassTrafficLights::drawsAsKeyWindow() const { return keyWindow_.value_or(isActiveWindow()); }

// Passing nullopt gives the look back to the window's own active state.
void GlassTrafficLights::showAsKeyWindow(std::optional<bool> keyWindow) {
    keyWindow_ = keyWindow;
    for (QAbstractButton* button : buttons_) button->update();
}

} // namespace qvn
