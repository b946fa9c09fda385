#include "QuorvaneApp/Shell/Popover.hpp"

#include <QMouseEvent>
#include <QVBoxLayout>

#include <utility>

namespace qvn {
namespace {

// Longer than a click takes from the press that closed the popup to the
// release that reaches the status item.
constexpr qint64 kClickMilliseconds = 400;

} // namespace

Popover::Popover(QWidget* content, std::function<void(QPoint)> rightPressOutside)
    : QWidget(nullptr, Qt::Popup), rightPressOutside_(std::move(rightPressOutside)) {
    setObjectName("popover");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(content);
}

void Popover::dismiss() {
    dismissing_ = true;
    close();
    dismissing_ = false;
}

bool Popover::justClosedFromOutside() const {
    return closedFromOutside_.isValid() && closedFromOutside_.elapsed() < kClickMilliseconds;
}

void Popover::mousePressEvent(QMouseEvent* event) {
    const bool outside = !rect().contains(event->position().toPoint());
    const QPoint at = event->globalPosition().toPoint();
    // Closes the popup when the press is outside it.
    QWidget::mousePressEvent(event);
    if (outside && event->button() == Qt::RightButton && rightPressOutside_) rightPressOutside_(at);
}

void Popover::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (dismissing_) {
        closedFromOutside_.invalidate();
    } else {
        closedFromOutside_.start();
    }
}

} // namespace qvn
