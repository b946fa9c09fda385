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
    // Content that expands across (a row with flexible space) takes the
    // whole width; other content keeps its own at the leading edge.
    const bool fills = content_->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag;
    layout->addWidget(content_, 0, fills ? Qt::AlignTop : Qt::AlignLeft | Qt::AlignTop);
}

// Room for the larger of the two looks' shadows.
QMarginsF GlassPanelFrame::shadowRoom() { return roomBelow(Shadow{{}, 16, 0, 10}); }

QRectF GlassPanelFrame::shapeRect() const { return QRectF(rect()).marginsRemoved(shadowRoom()); }

void GlassPanelFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintGlass(painter, shapeRect(), cornerRadius_, panelModifierRecipe(tint_, kitEnvironment(*this)), glass_);
}

} // namespace qvn
