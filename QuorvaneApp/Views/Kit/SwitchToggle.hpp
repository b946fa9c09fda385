#pragma once
// A switch: a teal track with a cream knob on the right when on, a dark
// track with the knob on the left when off. A click reports the value the
// user wants and changes nothing itself; the switch shows only the value it
// is given, so a switch whose change is still being asked about stays put.

#include <QAbstractButton>

#include <functional>

namespace qvn {

class SwitchToggle final : public QAbstractButton {
public:
    enum class Size { normal, small };

    explicit SwitchToggle(bool value, Size size = Size::normal, QWidget* parent = nullptr);

    bool value() const { return value_; }
    void setValue(bool value);
    void setOnChange(std::function<void(bool wanted)> changed) { changed_ = std::move(changed); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool value_;
    Size size_;
    std::function<void(bool)> changed_;
};

} // namespace qvn
