#pragma once
// What the panel, the capsule and the choice background share: they are
// backgrounds that let clicks through to what lies beneath, draw their
// recipe for the environment of their root on every repaint, and keep room
// below the shape for its shadow (the largest shadow the piece can cast, so
// the shape keeps its place when the look changes).

#include "QuorvaneApp/State/Kit/GlassLook.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"

#include <QWidget>

namespace qvn {

class GlassPieceWidget : public QWidget {
public:
    // The shape's rectangle inside the widget.
    QRectF shapeRect() const;

protected:
    GlassPieceWidget(double cornerRadius, QMarginsF shadowRoom, QWidget* parent);
    virtual GlassRecipe recipe(const KitEnvironment& environment) const = 0;
    void paintEvent(QPaintEvent* event) override;

private:
    double cornerRadius_;
    QMarginsF shadowRoom_;
    GlassCache glass_;
};

} // namespace qvn
