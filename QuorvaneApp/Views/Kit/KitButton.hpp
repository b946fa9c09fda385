#pragma once
// A button in the primary style (ink on amber) or the secondary one (cream
// on the untinted surface, optionally cheap). Pressed, it shrinks to 97 %
// about its centre and fades to its style's opacity, and springs back on
// release with liquidSpring, whatever low motion says. There is no disabled
// look. The label is a finished text; callers translate it. A leading
// widget (a spinner, say) may go before the text, in one centred row with
// it; the button makes room for it only while it is not hidden. The focus,
// which only Tab gives it, shows as the app's focus mark around it.

#include "QuorvaneApp/State/Kit/SharedViewLooks.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"
#include "QuorvaneApp/Views/Kit/SpringAnimation.hpp"

#include <QAbstractButton>
#include <QRect>
#include <QRectF>

namespace qvn {

class KitButton final : public QAbstractButton {
public:
    KitButton(ButtonRole role, const QString& label, QWidget* parent = nullptr, bool cheap = false);

    QSize sizeHint() const override;
    // A button keeps its whole label, or the symbol laid out in it: a
    // layout short of room squeezes something else.
    QSize minimumSizeHint() const override;
    // 0 released, 1 fully pressed; between while it springs.
    double pressProgress() const { return progress_; }
    // Holds the look at `progress` without a press, for snapshots.
    void showPressProgress(double progress);
    // The scale and opacity it is drawn with now.
    double currentScale() const;
    double currentOpacity() const;
    // Takes `widget` as the child drawn `spacing` points before the text.
    // It paints itself: a press does not shrink or fade it.
    void setLeading(QWidget* widget, int spacing);
    // Where the text lies, at rest.
    QRectF textRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void springTo(double target);
    // The leading widget and its spacing, while it is not hidden; else 0.
    int leadingWidth() const;
    // The padded area the text is centred in.
    QRect labelArea() const;
    void placeLeading();

    ButtonLook look_;
    bool cheap_;
    double progress_ = 0;
    SpringAnimation spring_;
    GlassCache glass_;
    QWidget* leading_ = nullptr;
    int leadingSpacing_ = 0;
};

} // namespace qvn
