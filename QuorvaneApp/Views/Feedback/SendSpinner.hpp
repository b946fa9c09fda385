#pragma once
// The small spinning arc before "Sending…": an ink-coloured three-quarter
// ring that turns once a second while shown, unless low motion is on.

#include "QuorvaneApp/Views/Kit/KitAnimation.hpp"

#include <QWidget>

namespace qvn {

class SendSpinner final : public QWidget {
public:
    explicit SendSpinner(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    double angle_ = 0;
    KitAnimation turn_;
};

} // namespace qvn
