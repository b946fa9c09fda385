#pragma once
// The dashboard's one window: made on first show, kept when closed, with a
// minimum content size of 640 × 600. It tells its owner when it is closed,
// minimised, restored, moved and resized.
//
// Where the kit's macOS 26 test holds, the window carries its own glass
// close, minimise and zoom buttons at the leading end of the title band,
// over the content but outside its kit root, so they read low motion as
// off; the window manager's buttons are dropped. Elsewhere, as on this
// system, the window manager's buttons stay.

#include "QuorvaneApp/State/Kit/GlassLook.hpp"

#include <QWidget>

#include <functional>

namespace qvn {

class GlassTrafficLights;

// Whether the dashboard carries its own window buttons is decided once,
// when the window is made.
struct DashboardTitleButtons {
    bool systemGlass = systemGlassAvailable();
    // The user's Reduce transparency, read whenever the buttons may be
    // drawn anew; off when absent.
    std::function<bool()> reduceTransparency;
};

class DashboardWindow final : public QWidget {
public:
    struct Events {
        std::function<void()> closed;
        std::function<void()> minimised;
        std::function<void()> restored;
        std::function<void()> moved;
        std::function<void()> resized;
    };

    static constexpr int kMinimumWidth = 640;
    static constexpr int kMinimumHeight = 600;

    DashboardWindow(QWidget* content, const QString& title, Events events,
                    DashboardTitleButtons titleButtons = DashboardTitleButtons());

    // The window's own buttons; none where the window manager's serve.
    GlassTrafficLights* glassButtons() const { return glassButtons_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void hostGlassButtons();
    void refreshGlassButtons();

    Events events_;
    DashboardTitleButtons titleButtons_;
    GlassTrafficLights* glassButtons_ = nullptr;
};

} // namespace qvn
