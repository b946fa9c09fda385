#include "QuorvaneApp/Views/Kit/GlassPanelFrame.hpp"

#include "QuorvaneApp/Views/Kit/KitRoot.hpp"

#include <QPainter>
#include <QVBoxLayout>


namespace qvn {

GlassPanelFrame::GlassPanelFrame(QWidget* content, double cornerRadius, Srgb tint, int padding, QWidget* parent)
    : QWidget(parent), content_(content), cornerRadius_(cornerRadius), tint_(tint) {
    const QMargins room = shadowRoom().toMargins();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(room + QMargins(padding, padding, padding, padding));
    // A content that asks to expand takes the whole width, so text in it
    // wraps at the panel's edge rather than at its own preferred width.
    const bool expands = content_->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag;
    layout->addWidget(content_, 0, expands ? Qt::AlignTop : Qt::AlignLeft | Qt::AlignTop);
}

// Room for the larger of the two looks' shadows.
QMarginsF GlassPanelFrame::shadowRoom() { return roomBelow(Shadow{{}, 16, 0, 10}); }

QRectF GlassPanelFrame::shapeRect() const { return QRectF(rect()).marginsRemoved(shadowRoom()); }

void GlassPanelFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintGlass(painter, shapeRect(), cornerRadius_, panelModifierRecipe(tint_, kitEnvironment(*this)), shadows_);
}

} // namespace qvn
