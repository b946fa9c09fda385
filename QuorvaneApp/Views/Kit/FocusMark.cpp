#include "QuorvaneApp/Views/Kit/FocusMark.hpp"

#include "QuorvaneApp/State/Kit/Palette.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace qvn {
namespace {

constexpr double kLineWidth = 2;
// Rounder controls get a rounder ring; none rounder than this.
constexpr double kLargestRadius = 10;

class FocusRing final : public QWidget {
public:
    explicit FocusRing(QWidget& host) : QWidget(&host) {
        setObjectName("focusMark");
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

    // Round as the control it surrounds: a capsule around a capsule.
    void surround(const QRect& control) {
        radius_ = std::min(control.height() / 2.0, kLargestRadius) + kFocusMarkReach;
        setGeometry(control.adjusted(-kFocusMarkReach, -kFocusMarkReach, kFocusMarkReach, kFocusMarkReach));
        raise();
        show();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(toQColor(palette::cream), kLineWidth));
        painter.setBrush(Qt::NoBrush);
        const double inset = kLineWidth / 2;
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius_ - inset,
                                radius_ - inset);
    }

private:
    double radius_ = 0;
};

// The widget the ring is drawn in: the control's window, or the scrolled
// area it lies in, which clips it as it clips the control.
QWidget& hostOf(QWidget& control) {
    QWidget* host = &control;
    while (QWidget* parent = host->parentWidget()) {
        host = parent;
        if (host->isWindow()) break;
        const auto* area = qobject_cast<QAbstractScrollArea*>(host->parentWidget());
        if (area && area->viewport() == host) break;
    }
    return *host;
}

class FocusMarker final : public QObject {
public:
    explicit FocusMarker(QApplication& application) : QObject(&application) {
        connect(&application, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
    }

protected:
    // The control or a widget between it and the ring's host moved, changed
    // size, came or went, or was moved elsewhere (which may change the host).
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide: place(); break;
        case QEvent::ParentChange: follow(control_); break;
        default: break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void follow(QWidget* now) {
        for (const QPointer<QWidget>& widget : watched_) {
            if (widget) widget->removeEventFilter(this);
        }
        watched_.clear();
        control_ = now && showsFocusMark(*now) ? now : nullptr;
        if (control_) {
            const QWidget& host = hostOf(*control_);
            for (QWidget* widget = control_; widget && widget != &host; widget = widget->parentWidget()) {
                widget->installEventFilter(this);
                watched_.emplace_back(widget);
            }
        }
        place();
    }

    void place() {
        if (!control_ || !control_->isVisible() || control_ != QApplication::focusWidget()) {
            if (ring_) ring_->hide();
            return;
        }
        QWidget& host = hostOf(*control_);
        if (ring_ && ring_->parentWidget() != &host) {
            ring_->hide();
            ring_->deleteLater();
            ring_ = nullptr;
        }
        if (!ring_) ring_ = new FocusRing(host);
        ring_->surround(QRect(control_->mapTo(&host, QPoint(0, 0)), control_->size()));
    }

    QPointer<QWidget> control_;
    QPointer<FocusRing> ring_;
    std::vector<QPointer<QWidget>> watched_;
};

} // namespace

// A sheet, a window inside the dashboard's content, makes the widgets
// above it native windows; the ring beside them stays drawn in its host's
// window, where it can be see-through, and shows without activating
// anything.
void showFocusMarks(QApplication& application) {
    QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    new FocusMarker(application);
}

bool showsFocusMark(const QWidget& widget) {
    return qobject_cast<const QAbstractButton*>(&widget) || qobject_cast<const QAbstractSlider*>(&widget) ||
           qobject_cast<const QLineEdit*>(&widget) || qobject_cast<const QAbstractScrollArea*>(&widget) ||
           qobject_cast<const QComboBox*>(&widget) || qobject_cast<const QAbstractSpinBox*>(&widget);
}

} // namespace qvn
