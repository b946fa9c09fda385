/*
 * Paints one glass shape from the recipe its subclass returns for the current environment. The
 * recipe is asked for at each repaint, yet the picture in glass_ is rebuilt only when something it
 * depends on differs.
 */
#include "QuorvaneApp/Views/Kit/GlassPieceWidget.hpp"

#include "QuorvaneApp/Views/Kit/KitRoot.hpp"

#include <QPainter>

namespace qvn {

GlassPieceWidget::GlassPieceWidget(double cornerRadius, QMarginsF shadowRoom, QWidget* parent)
    : QWidget(parent), cornerRadius_(cornerRadius), shadowRoom_(shadowRoom) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QRectF GlassPieceWidget::shapeRect() const { return QRectF(rect()).marginsRemoved(shadowRoom_); }

void GlassPieceWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintGlass(painter, shapeRect(), cornerRadius_, recipe(kitEnvironment(*this)), glass_);
}

} // namespace qvn
