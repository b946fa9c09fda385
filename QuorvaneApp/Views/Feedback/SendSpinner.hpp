#pragma once
// The small spinning arc beside "Sending…": an ink-coloured three-quarter
// ring that turns once a second while shown.

#include <QWidget>

class QVariantAnimation;

namespace qvn {

class SendSpinner final : public QWidget {
public:
    explicit SendSpinner(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QVariantAnimation* turn_;
    double angle_ = 0;
};

} // namespace qvn
