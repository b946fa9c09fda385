#include "QuorvaneApp/Shell/StatusItem.hpp"

#include "QuorvaneApp/Desktop/X11PanelKeeper.hpp"
#include "QuorvaneApp/Desktop/X11TrayWatch.hpp"
#include "QuorvaneApp/Views/Kit/Fonts.hpp"
#include "QuorvaneApp/Views/Kit/PlainText.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"
#include "QuorvaneApp/Shell/StatusMenu.hpp"
#include "QuorvaneApp/Shell/StatusPictures.hpp"

#include <QCloseEvent>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QToolTip>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

namespace qvn {
namespace {

class TrayStatusItem final : public StatusItem {
public:
    TrayStatusItem(const Actions& actions, const std::vector<StatusMenuEntry>& entries) : choose_(actions.choose) {
        menu_.setObjectName("statusMenu");
        setMenu(entries);
        // Given before the icon shows: a host reads whether the icon has a
        // menu once, as the icon registers with it.
        icon_.setContextMenu(&menu_);
        QObject::connect(&icon_, &QSystemTrayIcon::activated,
                         [this, actions](QSystemTrayIcon::ActivationReason reason) {
                             if (reason == QSystemTrayIcon::Context) {
                                 // An icon docked in a tray's window has just
                                 // popped the kept menu up itself; a host that
                                 // asks the app for a menu gets the one a right
                                 // click builds.
                                 if (!menu_.isVisible() && actions.rightClick) actions.rightClick(QCursor::pos());
                             } else if (reason == QSystemTrayIcon::Trigger) {
                                 if (actions.leftClick) actions.leftClick();
                             }
                         });
        icon_.show();
    }

    void setMenu(const std::vector<StatusMenuEntry>& entries) override {
        followStatusMenu(menu_, menuEntries_, entries, choose_);
        menuEntries_ = entries;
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

    bool covers(QPoint at) const override { return icon_.geometry().contains(at); }

    void showMessage(const QString& title, const QString& body) override { icon_.showMessage(title, body); }

    // Qt docks the icon only in a tray that runs when the icon is shown (it
    // then follows that tray's restarts by itself): a tray that came later
    // gets it by showing it again.
    void dockInNewTray() {
        if (icon_.geometry().isValid()) return;
        icon_.hide();
        icon_.show();
    }

private:
    std::function<void(const StatusMenuEntry&)> choose_;
    // Outlives the icon, which holds it.
    QMenu menu_;
    std::vector<StatusMenuEntry> menuEntries_;
    QSystemTrayIcon icon_;
};

class StatusStrip final : public QWidget {
public:
    explicit StatusStrip(StatusItem::Actions actions)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
          actions_(std::move(actions)) {
        setObjectName("statusStrip");
        setWindowTitle(uiString(statusStripWindowTitle()));
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFixedSize(sizeHint());
        // A panel's type: window managers neither frame it nor offer to
        // minimise it, and keep it above other windows. The type and what
        // the keeper marks go onto the native window before it first maps.
        winId();
        setAttribute(Qt::WA_X11NetWmWindowTypeDock);
        keeper_ = X11PanelKeeper::forQtPlatform(static_cast<xcb_window_t>(winId()), [this] {
            if (shown_) place();
        });
    }

    void setLook(const QString& title, const QPixmap& picture, const QString& tooltip) {
        title_ = title;
        picture_ = picture;
        setProperty("title", title);
        // It lists frozen apps by name: shown as written.
        setToolTip(plainToolTip(tooltip));
        setFixedSize(sizeHint());
        if (isVisible()) place();
        update();
    }

    void appear() {
        shown_ = true;
        place();
        show();
    }

    void disappear() {
        shown_ = false;
        if (keeper_) keeper_->release();
        hide();
    }

    // Where the server has the strip. Qt's own idea of its place can stay
    // at the corner of the screen where a window manager's frame first had
    // it (openbox, about one session in ten), for the whole session.
    QRect onScreen() const {
        const std::optional<QRect> shown = keeper_ ? keeper_->shownAt() : std::nullopt;
        if (!shown) return {mapToGlobal(QPoint(0, 0)), size()};
        const qreal scale = devicePixelRatioF();
        return {(QPointF(shown->topLeft()) / scale).toPoint(), (QSizeF(shown->size()) / scale).toSize()};
    }

    // Where the picture and the title show on the screen: at the strip's
    // start, also where a window manager stretches panels over the screen's
    // width (i3).
    QRect lookOnScreen() const { return {onScreen().topLeft(), sizeHint()}; }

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

    // Its menu's Quit must stay in reach: a window manager's close (or a
    // user's `wmctrl -c`) does not take it away.
    void closeEvent(QCloseEvent* event) override { event->ignore(); }

private:
    static constexpr int kPadding = 4;
    static constexpr int kHeight = 24;

    // At the top right of what the screen leaves visible. Where the window
    // manager publishes the visible part, the top is the one found first:
    // once the strip reserves its band, the visible part starts below it.
    // Where it publishes none, the strip keeps clear of the bands other
    // panels reserve, a top bar's too, and follows them.
    void place() {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) return;
        const std::optional<QRect> free = freeArea(*screen);
        const QRect available = free.value_or(screen->availableGeometry());
        if (!top_ || free) top_ = available.top();
        move(available.right() + 1 - width(), *top_);
        if (!keeper_) return;
        keeper_->keepAt(devicePixels(QRect(pos(), size())));
    }

    std::optional<QRect> freeArea(const QScreen& screen) const {
        if (!keeper_) return std::nullopt;
        const std::optional<QRect> free = keeper_->freeArea(devicePixels(screen.geometry()));
        if (!free) return std::nullopt;
        const qreal scale = devicePixelRatioF();
        return QRect((QPointF(free->topLeft()) / scale).toPoint(), (QSizeF(free->size()) / scale).toSize());
    }

    QRect devicePixels(const QRect& area) const {
        const qreal scale = devicePixelRatioF();
        return {(QPointF(area.topLeft()) * scale).toPoint(), (QSizeF(area.size()) * scale).toSize()};
    }

    StatusItem::Actions actions_;
    // The countdown's digits share one width, so it does not jitter.
    QFont titleFont_ = uiFont(FontDesign::monospacedDigits, 11, 500);
    QString title_;
    QPixmap picture_;
    std::optional<int> top_;
    // Between appear() and disappear().
    bool shown_ = false;
    std::unique_ptr<X11PanelKeeper> keeper_;
};

class StripStatusItem final : public StatusItem {
public:
    explicit StripStatusItem(Actions actions) : strip_(std::move(actions)) {}

    void setLook(const StatusItemLook& look, const QPixmap& picture) override {
        strip_.setLook(QString::fromStdString(look.title), picture, QString::fromStdString(look.tooltip));
    }

    // A right click on the strip builds the menu as it is then.
    void setMenu(const std::vector<StatusMenuEntry>&) override {}

    QRect anchor() const override { return strip_.lookOnScreen(); }

    bool covers(QPoint at) const override { return strip_.onScreen().contains(at); }

    void showMessage(const QString& title, const QString& body) override {
        const QRect strip = strip_.onScreen();
        QToolTip::showText(QPoint(strip.left(), strip.bottom() + 1), title + "\n" + body, &strip_);
    }

    void setShown(bool shown) {
        if (shown == strip_.isVisible()) return;
        if (shown) {
            strip_.appear();
        } else {
            strip_.disappear();
        }
    }

private:
    StatusStrip strip_;
};

// The tray icon while a tray runs, the strip in its stead while none does.
// The icon is made only once a tray runs: shown with none, Qt looks for a
// tray on the session bus and starts a bus of its own where there is none.
class StandInStatusItem final : public StatusItem {
public:
    StandInStatusItem(const Actions& actions, bool preferTray)
        : actions_(actions), preferTray_(preferTray), strip_(actions) {
        if (preferTray_) trayWatch_ = X11TrayWatch::forQtPlatform([this](bool) { follow(); });
        follow();
    }

    void setLook(const StatusItemLook& look, const QPixmap& picture) override {
        look_ = std::make_pair(look, picture);
        if (tray_) tray_->setLook(look, picture);
        strip_.setLook(look, picture);
    }

    void setMenu(const std::vector<StatusMenuEntry>& entries) override {
        menuEntries_ = entries;
        if (tray_) tray_->setMenu(entries);
    }

    QRect anchor() const override { return trayRuns() && tray_ ? tray_->anchor() : strip_.anchor(); }

    bool covers(QPoint at) const override { return trayRuns() && tray_ ? tray_->covers(at) : strip_.covers(at); }

    void showMessage(const QString& title, const QString& body) override {
        if (trayRuns() && tray_) {
            tray_->showMessage(title, body);
        } else {
            strip_.showMessage(title, body);
        }
    }

private:
    bool trayRuns() const {
        if (!preferTray_) return false;
        return trayWatch_ ? trayWatch_->present() : QSystemTrayIcon::isSystemTrayAvailable();
    }

    void follow() {
        const bool tray = trayRuns();
        if (tray && !tray_) {
            tray_ = std::make_unique<TrayStatusItem>(actions_, menuEntries_);
            if (look_) tray_->setLook(look_->first, look_->second);
        } else if (tray) {
            tray_->dockInNewTray();
        }
        strip_.setShown(!tray);
    }

    Actions actions_;
    bool preferTray_;
    StripStatusItem strip_;
    std::optional<std::pair<StatusItemLook, QPixmap>> look_;
    std::vector<StatusMenuEntry> menuEntries_;
    std::unique_ptr<TrayStatusItem> tray_;
    std::unique_ptr<X11TrayWatch> trayWatch_;
};

} // namespace

std::unique_ptr<StatusItem> StatusItem::make(Actions actions, bool preferTray) {
    return std::make_unique<StandInStatusItem>(actions, preferTray);
}

} // namespace qvn
