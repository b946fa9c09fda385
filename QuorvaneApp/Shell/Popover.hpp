#pragma once
// The transient popup beside the status item: it closes when the user acts
// outside it. While it is shown it has every press, those outside it too,
// so the press that closes it never reaches the status item: a left press
// there must not open it again at once, so it remembers when such a press
// closed it; a right press there is handed on, since it asks for the menu.

#include <QElapsedTimer>
#include <QPoint>
#include <QWidget>

#include <functional>

namespace qvn {

class Popover final : public QWidget {
public:
    // `rightPressOutside` gets the screen position of a right press
    // outside the popover, after that press closed it.
    Popover(QWidget* content, std::function<void(QPoint)> rightPressOutside = {});

    // Closes it as the status item's click asks.
    void dismiss();
    // Whether a press outside closed it a moment ago.
    bool justClosedFromOutside() const;

protected:
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::function<void(QPoint)> rightPressOutside_;
    bool dismissing_ = false;
    QElapsedTimer closedFromOutside_;
};

} // namespace qvn
