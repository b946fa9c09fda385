#include "QuorvaneApp/Shell/Popover.hpp"

#include <QVBoxLayout>

namespace qvn {
namespace {

// Longer than a click takes from the press that closed the popup to the
// release that reaches the status item.
constexpr qint64 kClickMilliseconds = 400;

} // namespace

Popover::Popover(QWidget* content) : QWidget(nullptr, Qt::Popup) {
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

void Popover::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (dismissing_) {
        closedFromOutside_.invalidate();
    } else {
        closedFromOutside_.start();
    }
}

} // namespace qvn
