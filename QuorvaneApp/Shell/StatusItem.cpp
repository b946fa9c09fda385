#include "QuorvaneApp/Shell/StatusItem.hpp"

#include "QuorvaneApp/Views/Kit/Fonts.hpp"
#include "QuorvaneApp/Views/Kit/PlainText.hpp"
#include "QuorvaneApp/Shell/StatusPictures.hpp"

#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QToolTip>
#include <QWidget>

namespace qvn {
namespace {

class TrayStatusItem final : public StatusItem {
public:
    explicit TrayStatusItem(Actions actions) {
        QObject::connect(&icon_, &QSystemTrayIcon::activated,
                         [actions = std::move(actions)](QSystemTrayIcon::ActivationReason reason) {
                             if (reason == QSystemTrayIcon::Context) {
                                 if (actions.rightClick) actions.rightClick(QCursor::pos());
                             } else if (reason == QSystemTrayIcon::Trigger) {
                                 if (actions.leftClick) actions.leftClick();
                             }
                         });
        icon_.show();
    }

    void setLook(const StatusItemLook& look, const QPixmap& picture) override {
        icon_.setIcon(QIcon(picture));
        // A tray has no room for a title beside the icon: the tooltip
        // carries the countdown together with the status line.
        // It lists frozen apps by name: shown as written.
        icon_.setToolTip(plainToolTip(QString::fromStdString(look.tooltip) +
                                      (look.title.empty() ? QString() : "\n" + QString::fromStdString(look.title).trimmed())));
    }

    QRect anchor() const override {
        const QRect geometry = icon_.geometry();
        return geometry.isValid() ? geometry : QRect(QCursor::pos(), QSize(1, 1));
    }

    void showMessage(const QString& title, const QString& body) override { icon_.showMessage(title, body); }

private:
    QSystemTrayIcon icon_;
};

class StatusStrip final : public QWidget {
public:
    StatusStrip(StatusItem::Actions actions, const StatusItem::DesktopMark& markAllDesktops)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
          actions_(std::move(actions)) {
        setObjectName("statusStrip");
        setAttribute(Qt::WA_ShowWithoutActivating);
        // A panel's type: window managers neither frame it nor offer to
        // minimise it, which would lose it where no taskbar brings it
        // back, and keep it above other windows. The type and the desktop
        // mark go onto the native window before it first maps.
        winId();
        setAttribute(Qt::WA_X11NetWmWindowTypeDock);
        if (markAllDesktops) markAllDesktops(*this);
    }

    void setLook(const QString& title, const QPixmap& picture, const QString& tooltip) {
        title_ = title;
        picture_ = picture;
        setProperty("title", title);
        // It lists frozen apps by name: shown as written.
        setToolTip(plainToolTip(tooltip));
        setFixedSize(sizeHint());
        placeAtTopRight();
        update();
        if (!isVisible()) show();
    }

    QSize sizeHint() const override {
        const int titleWidth = title_.isEmpty() ? 0 : QFontMetrics(titleFont_).horizontalAdvance(title_);
        return {kPadding + kStatusPictureSize + titleWidth + 2 * kPadding, kHeight};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0x1e, 0x22, 0x2b));
        painter.drawPixmap(QPoint(kPadding, (kHeight - kStatusPictureSize) / 2), picture_);
        painter.setFont(titleFont_);
        painter.setPen(QColor(0xf0, 0xf0, 0xf4));
        const QRect textArea(kPadding + kStatusPictureSize, 0, width() - kStatusPictureSize - kPadding, kHeight);
        painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter, title_);
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::RightButton) {
            if (actions_.rightClick) actions_.rightClick(event->globalPosition().toPoint());
        } else if (event->button() == Qt::LeftButton) {
            if (actions_.leftClick) actions_.leftClick();
        }
    }

private:
    static constexpr int kPadding = 4;
    static constexpr int kHeight = 24;

    void placeAtTopRight() {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) return;
        const QRect available = screen->availableGeometry();
        move(available.right() + 1 - width(), available.top());
    }

    StatusItem::Actions actions_;
    // The countdown's digits share one width, so it does not jitter.
    QFont titleFont_ = uiFont(FontDesign::monospacedDigits, 11, 500);
    QString title_;
    QPixmap picture_;
};

class StripStatusItem final : public StatusItem {
public:
    StripStatusItem(Actions actions, const DesktopMark& markAllDesktops)
        : strip_(std::move(actions), markAllDesktops) {}

    void setLook(const StatusItemLook& look, const QPixmap& picture) override {
        strip_.setLook(QString::fromStdString(look.title), picture, QString::fromStdString(look.tooltip));
    }

    QRect anchor() const override { return strip_.frameGeometry(); }

    void showMessage(const QString& title, const QString& body) override {
        QToolTip::showText(strip_.mapToGlobal(QPoint(0, strip_.height())), title + "\n" + body, &strip_);
    }

private:
    StatusStrip strip_;
};

} // namespace

std::unique_ptr<StatusItem> StatusItem::make(Actions actions, bool preferTray, const DesktopMark& markAllDesktops) {
    if (preferTray && QSystemTrayIcon::isSystemTrayAvailable()) return std::make_unique<TrayStatusItem>(std::move(actions));
    return std::make_unique<StripStatusItem>(std::move(actions), markAllDesktops);
}

} // namespace qvn
