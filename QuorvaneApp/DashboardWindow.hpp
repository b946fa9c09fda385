#pragma once
// The dashboard's one window: made on first show, kept when closed, with a
// minimum content size of 640 × 600. It tells its owner when it is closed,
// minimised, restored, moved and resized.

#include <QWidget>

#include <functional>

namespace qvn {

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

    DashboardWindow(QWidget* content, const QString& title, Events events);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Events events_;
};

} // namespace qvn
