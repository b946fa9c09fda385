#pragma once
// Puts glass behind any content: the content sits inside `padding`, and the
// panel (or, on macOS 26, the content's own glass) fills the frame less the
// room its shadow needs below. Clicks on the content reach it as before.

#include "QuorvaneApp/State/Kit/GlassLook.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"

#include <QWidget>

namespace qvn {

class GlassPanelFrame : public QWidget {
public:
    // The frame takes `content` over.
    GlassPanelFrame(QWidget* content, double cornerRadius, Srgb tint, int padding, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    QRectF shapeRect() const;
    static QMarginsF shadowRoom();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* content_;
    double cornerRadius_;
    Srgb tint_;
    GlassCache glass_;
};

} // namespace qvn
