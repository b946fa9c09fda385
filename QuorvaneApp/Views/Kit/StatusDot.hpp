#pragma once
// An 8 × 8 dot: teal when active, slate when not.

#include <QWidget>

namespace qvn {

class StatusDot final : public QWidget {
public:
    explicit StatusDot(bool active, QWidget* parent = nullptr);

    void setActive(bool active);
    bool active() const { return active_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool active_;
};

} // namespace qvn
