/*
 * Paints a round badge whose scale and opacity both follow one number, progress_. setShown starts
 * either the spring towards 1 or the fade towards 0, and both feed step, which stores the value,
 * sets visibility and asks for a repaint.
 */
#include "QuorvaneApp/Views/Status/FreezeBadge.hpp"

#include "QuorvaneApp/State/SymbolName.hpp"
#include "QuorvaneApp/Views/Kit/Symbols.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"

#include <QPainter>

namespace qvn {
namespace {

constexpr int kBadgeSymbol = 20;
constexpr int kBadgePadding = 9;
// 20 + 2 × 9 gives 38 points, so a 20-point symbol drawn at (9, 9) sits centred.
constexpr int kDiameter = kBadgeSymbol + 2 * kBadgePadding;
constexpr std::chrono::milliseconds kHide{250};

} // namespace

FreezeBadge::FreezeBadge(QWidget* parent)
    : QWidget(parent), spring_(*this, MotionRule::lowOrReduceMotion),
      fade_(*this, kHide, QEasingCurve::OutQuad, MotionRule::lowOrReduceMotion,
            [this](double progress) { step(progress); }) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
    hide();
}

QSize FreezeBadge::sizeHint() const { return {kDiameter, kDiameter}; }

void FreezeBadge::setShown(bool shown) {
    // Both animations write progress_, so the other one must be stopped before either starts.
    spring_.stop();
    fade_.stop();
    if (shown) {
        show();
        const double from = progress_;
        // The spring's position is blended with the starting value, so showing during a fade goes
        // on without a jump: from 0.4, position 0.5 gives 0.4 × 0.5 + 0.5 = 0.7.
        spring_.start(spring(0.5, 1.0), [this, from](double position) { step(from * (1 - position) + position); });
    } else {
        fade_.start(progress_, 0);
    }
}

void FreezeBadge::step(double progress) {
    progress_ = progress;
    setVisible(progress_ > 0);
    update();
}

void FreezeBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(std::clamp(progress_, 0.0, 1.0));
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    // The floor keeps the transform invertible at progress 0.
    painter.scale(std::max(progress_, 0.00001), std::max(progress_, 0.00001));
    painter.translate(-centre);
    const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(palette::background, 0.9));
    painter.drawEllipse(circle);
    painter.setPen(QPen(toQColor(palette::teal, 0.55), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);
    const QPixmap symbol =
        symbolPixmap(symbolName("snowflake"), kBadgeSymbol, toQColor(palette::teal), devicePixelRatioF());
    painter.drawPixmap(QPointF(kBadgePadding, kBadgePadding), symbol);
}

} // namespace qvn
