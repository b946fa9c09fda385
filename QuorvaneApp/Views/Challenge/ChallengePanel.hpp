#pragma once
// The window around the challenge card: frameless, on top of other apps'
// windows, transparent outside the card's rounded rectangle. Escape and the
// window manager's close request do nothing; it goes away only when its
// owner hides it (a pass, "Give up", a newer request or a dismissal). It
// drags by its background.

#include <QPoint>
#include <QWidget>

#include <functional>
#include <optional>

namespace qvn {

class ChallengeView;

class ChallengePanel final : public QWidget {
public:
    // What the windowing system does for the panel beyond Qt; each part is
    // empty where it has no such thing.
    struct Desktop {
        // Marks the native window, before it is first mapped, as shown on
        // every desktop.
        std::function<void(QWidget&)> markAllDesktops;
        // Puts the shown window in front with the keyboard as the user's own
        // action does: the panel answers the user's bringing a blocked app
        // forward, and a window manager may take the app's own activation
        // for focus stealing.
        std::function<void(QWidget&)> activateForUser;
    };

    static constexpr QSize kMinimumSize{440, 420};

    // The panel takes the view over.
    ChallengePanel(ChallengeView* view, Desktop desktop);

    ChallengeView& view() const { return *view_; }

    // Sized to the card, at least kMinimumSize, centred in the primary
    // screen's available area; then shown, raised and activated.
    void present();
    // Shows it again as it stands, in front and active.
    void bringToFront();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ChallengeView* view_;
    Desktop desktop_;
    // Where the pointer took the panel, while it is moved by hand.
    std::optional<QPoint> dragOffset_;
};

} // namespace qvn
