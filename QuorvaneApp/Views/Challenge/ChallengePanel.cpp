/*
 * Hosts the card in a top-level window and does by hand what a window frame would do. present()
 * sizes, centres and marks the window and ends in bringToFront(), which can later be called alone.
 * The event handlers hold off Escape and close requests, renew the mask on each resize and, where
 * the system does not take over a move, carry the drag from press to release in dragOffset_.
 */
#include "QuorvaneApp/Views/Challenge/ChallengePanel.hpp"

#include "QuorvaneApp/Views/Challenge/ChallengeView.hpp"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

namespace qvn {

ChallengePanel::ChallengePanel(ChallengeView* view, Desktop desktop)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      view_(view),
      desktop_(std::move(desktop)) {
    setObjectName("challengePanel");
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    // The card holds the focus when the panel opens.
    setFocusProxy(view_);
}

void ChallengePanel::present() {
    // The larger value wins in each direction: a hint of 440 by 380 becomes 440 by 420, and the
    // card is fixed to the same size so it fills the window.
    const QSize size = sizeHint().expandedTo(kMinimumSize);
    view_->setFixedSize(size.width(), size.height());
    resize(size);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size);
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // The native window exists from here on, unmapped: the desktop mark
    // must be on it before the window manager first sees it mapped.
    winId();
    if (desktop_.markAllDesktops) desktop_.markAllDesktops(*this);
    view_->setFocus(Qt::OtherFocusReason);
    bringToFront();
}

void ChallengePanel::bringToFront() {
    show();
    raise();
    activateWindow();
    if (desktop_.activateForUser) desktop_.activateForUser(*this);
}

void ChallengePanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) return event->accept();
    QWidget::keyPressEvent(event);
}

// Ignoring the event keeps the window open; hide() sends no close event, so the owner can still
// put the panel away.
void ChallengePanel::closeEvent(QCloseEvent* event) { event->ignore(); }

void ChallengePanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), ChallengeView::kCornerRadius, ChallengeView::kCornerRadius);
    // The mask removes the corners from the window itself, so clicks there miss the panel;
    // transparency alone would only make them invisible.
    setMask(QRegion(card.toFillPolygon().toPolygon()));
}

void ChallengePanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    event->accept();
    // The window manager moves it where it can; elsewhere it follows the
    // pointer by hand.
    if (windowHandle() && windowHandle()->startSystemMove()) return;
    // With the pointer at (500, 300) and the panel at (400, 250) the offset is (100, 50); a move
    // to (520, 310) then puts the panel at (420, 260).
    dragOffset_ = event->globalPosition().toPoint() - pos();
}

void ChallengePanel::mouseMoveEvent(QMouseEvent* event) {
    if (!dragOffset_) return QWidget::mouseMoveEvent(event);
    move(event->globalPosition().toPoint() - *dragOffset_);
}

void ChallengePanel::mouseReleaseEvent(QMouseEvent* event) {
    dragOffset_.reset();
    QWidget::mouseReleaseEvent(event);
}

} // namespace qvn
