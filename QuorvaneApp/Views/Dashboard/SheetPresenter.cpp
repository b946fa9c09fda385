#include "QuorvaneApp/Views/Dashboard/SheetPresenter.hpp"

#include "QuorvaneApp/State/DashboardActivity.hpp"
#include "QuorvaneApp/State/SheetPlacement.hpp"
#include "QuorvaneApp/Views/Dashboard/SheetStacking.hpp"
#include "QuorvaneApp/Views/Kit/RectBounds.hpp"
#include "QuorvaneApp/Views/Kit/SheetFocus.hpp"

#include <QDialog>
#include <QEvent>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QTimer>
#include <QVBoxLayout>

#include <array>
#include <cmath>
#include <optional>

namespace qvn {
namespace {

constexpr std::array kSheets{DashboardSheet::setup,        DashboardSheet::tour,        DashboardSheet::feedback,
                             DashboardSheet::workloadGuide, DashboardSheet::decisionLog, DashboardSheet::backpackSettings};

// The place of content of `size` centred on the content of `window`, moved
// so that its whole frame (`margins`) stays on the visible area of the
// window's screen.
QPoint centredOn(const QWidget& window, QSize size, FrameMargins margins) {
    QRect place(QPoint(), size);
    place.moveCenter(window.geometry().center());
    const QScreen* screen = window.screen();
    if (!screen) return place.topLeft();
    const WindowBounds kept = sheetContentFrame(toBounds(window.geometry()), size.width(), size.height(), margins,
                                                toBounds(screen->availableGeometry()));
    return {static_cast<int>(std::lround(kept.x)), static_cast<int>(std::lround(kept.y))};
}

// A sheet belongs to its window: transient for it (the dialog's parent), and
// never minimised or maximised apart from it. Window managers offer neither
// on a window of the menu type, whose frame keeps a title and the close
// button; a plain dialog gets both buttons even where its hints ask for
// none, and minimising it takes the window under it along. Some window
// managers offer them all the same: a sheet minimised while its window
// shows comes back at once. A sheet that refuses the close request shows
// no frame at all rather than a close button that does nothing, and so
// stays a plain dialog: icewm and fluxbox give a menu-type window a title
// bar with a close button whatever its other hints ask, and read the type
// only when they take the window on.
class SheetDialog final : public QDialog {
public:
    SheetDialog(QWidget& window, bool refusesDismissal) : QDialog(&window), refusesDismissal_(refusesDismissal) {
        setWindowModality(Qt::WindowModal);
        setAttribute(Qt::WA_DeleteOnClose);
        if (refusesDismissal_) setWindowFlag(Qt::FramelessWindowHint);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }

    // The type goes onto the native window once it exists. Centred on the
    // window by hand, and again whenever the window moves or changes size:
    // window managers place a menu-type window where they like unless it
    // asks for a place, and the window's own place may be known only once
    // the window manager has framed it. Again once it has framed the sheet:
    // the sheet's whole frame, title bar included, stays on screen.
    void openOver(QWidget& window, QWidget& focus, const WindowFraming& framing) {
        window_ = &window;
        framing_ = framing;
        window.installEventFilter(this);
        winId();
        if (framing_.watch) framedWatch_ = framing_.watch(*this, [this] { centre(); });
        if (!refusesDismissal_) setAttribute(Qt::WA_X11NetWmWindowTypeMenu);
        adjustSize();
        centre();
        openWithFocusOn(*this, focus);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && movesOrResizes(*event)) centre();
        return QDialog::eventFilter(watched, event);
    }

    bool event(QEvent* event) override {
        if (window_ && (movesOrResizes(*event) || event->type() == QEvent::Show)) centre();
        if (event->type() == QEvent::WindowStateChange && isMinimized()) comeBackLater();
        return QDialog::event(event);
    }

    // Escape and the window manager's close both come here; a refused one
    // leaves the dialog shown, so the close event is ignored.
    void reject() override {
        if (!refusesDismissal_) QDialog::reject();
    }

    // The content's own dismissal, or its flag turned false.
    void dismiss() { done(QDialog::Accepted); }

private:
    static bool movesOrResizes(const QEvent& event) {
        return event.type() == QEvent::Move || event.type() == QEvent::Resize;
    }

    // Asks again for a place the window manager did not grant only a few
    // times, so one that keeps the sheet elsewhere is not sent the same
    // request forever.
    void centre() {
        const QPoint place = centredOn(*window_, size(), frameMargins());
        if (geometry().topLeft() == place) return;
        if (place != asked_) refusals_ = 0;
        if (place == asked_ && ++refusals_ > kRequestsRefused) return;
        asked_ = place;
        setGeometry(QRect(place, size()));
    }

    // What the window manager drew around the sheet, by its own word where
    // it can be asked.
    FrameMargins frameMargins() {
        if (!framing_.extents) return qtFrameMargins(*this);
        return framing_.extents(*this).value_or(qtFrameMargins(*this));
    }

    // Once the window manager's own state changes have all arrived: its
    // window may be going the same way.
    void comeBackLater() {
        QTimer::singleShot(0, this, [this] {
            if (!isMinimized() || !window_ || !window_->isVisible() || window_->isMinimized()) return;
            showNormal();
            raise();
            activateWindow();
        });
    }

    static constexpr int kRequestsRefused = 2;

    bool refusesDismissal_;
    QWidget* window_ = nullptr;
    WindowFraming framing_;
    // Places the sheet again once the window manager has framed it: a frame
    // set alone moves nothing that Qt would tell.
    FrostObserver framedWatch_;
    std::optional<QPoint> asked_;
    int refusals_ = 0;
};

} // namespace

SheetPresenter::SheetPresenter(QWidget& window, DashboardActivity& dashboard, SheetFactory factory,
                               WindowFraming framing)
    : window_(window), dashboard_(dashboard), factory_(std::move(factory)), framing_(std::move(framing)) {
    for (const DashboardSheet sheet : kSheets) {
        subscriptions_.push_back(visible(sheet).subscribe([this, sheet](const bool& flagged) { follow(sheet, flagged); }));
    }
}

const Published<bool>& SheetPresenter::visible(DashboardSheet sheet) const {
    switch (sheet) {
    case DashboardSheet::setup: return dashboard_.setupVisible();
    case DashboardSheet::tour: return dashboard_.tourVisible();
    case DashboardSheet::feedback: return dashboard_.feedbackVisible();
    default: return viewState_[index(sheet) - 3];
    }
}

void SheetPresenter::show(DashboardSheet sheet) {
    switch (sheet) {
    case DashboardSheet::setup: return dashboard_.showSetup();
    case DashboardSheet::tour: return dashboard_.showTour();
    case DashboardSheet::feedback: return dashboard_.showFeedback();
    default: return viewState_[index(sheet) - 3].set(true);
    }
}

void SheetPresenter::hide(DashboardSheet sheet) {
    switch (sheet) {
    case DashboardSheet::setup: return dashboard_.hideSetup();
    case DashboardSheet::tour: return dashboard_.hideTour();
    case DashboardSheet::feedback: return dashboard_.hideFeedback();
    default: viewState_[index(sheet) - 3].setIfChanged(false);
    }
}

// The window is not on screen yet while it sends its show events, nor has
// a window manager taken it on: a sheet mapped before would not be known
// as its own. Sheets come once it is on screen.
void SheetPresenter::windowShown() {
    if (stacking_) return;
    stacking_ = new SheetStacking(*window_.window(), [this] {
        for (const DashboardSheet sheet : kSheets) follow(sheet, visible(sheet).value());
    });
}

void SheetPresenter::follow(DashboardSheet sheet, bool flagged) {
    QDialog* open = dialogs_[index(sheet)];
    if (!flagged) {
        if (open) static_cast<SheetDialog*>(open)->dismiss();
        return;
    }
    if (open) return;
    // A window shown before its presenter was made, or without a dashboard
    // view telling, is followed from the first sheet asked of it on.
    if (window_.window()->isVisible()) windowShown();
    if (stacking_ && stacking_->windowOnScreen()) present(sheet);
}

void SheetPresenter::present(DashboardSheet sheet) {
    const SheetContent content = factory_ ? factory_(sheet, [&handle = dialogs_[index(sheet)]] {
        if (handle) static_cast<SheetDialog*>(handle.data())->dismiss();
    })
                                          : SheetContent{};
    if (!content.widget) return;
    auto* dialog = new SheetDialog(window_, content.refusesDismissal);
    dialog->setWindowTitle(window_.window()->windowTitle());
    dialog->layout()->addWidget(content.widget);
    dialogs_[index(sheet)] = dialog;
    // Escape and the close button reject; the content's own dismissal and a
    // cleared flag accept.
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [this, sheet, closedByUser = content.closedByUser](int result) {
                         hide(sheet);
                         if (result == QDialog::Rejected && closedByUser) closedByUser();
                     });
    dialog->openOver(*window_.window(), content.caret ? *content.caret : *content.widget, framing_);
}

} // namespace qvn
