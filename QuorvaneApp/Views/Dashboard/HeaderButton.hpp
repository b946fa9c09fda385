#pragma once
// A header control: the secondary button's surface under a text and a
// symbol, or a symbol alone, with its help text and accessible name.

#include "QuorvaneApp/State/DashboardChrome.hpp"
#include "QuorvaneApp/State/Kit/SharedViewLooks.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"

#include <QAbstractButton>

namespace qvn {

class HeaderButton final : public QAbstractButton {
public:
    explicit HeaderButton(const HeaderControl& control, QWidget* parent = nullptr);

    const HeaderControl& control() const { return control_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HeaderControl control_;
    ButtonLook look_;
    GlassCache glass_;
};

} // namespace qvn
