/*
 * Lays the line edit inside a widget that paints the glass itself, so the edit, as a child, is
 * drawn over the panel. Layout and painting both take off the same shadow room, which keeps the
 * edit centred on the shape.
 */
#include "QuorvaneApp/Views/Kit/GlassField.hpp"

#include "QuorvaneApp/Views/Kit/KitRoot.hpp"
#include "QuorvaneApp/Views/Kit/LiquidGlassPanel.hpp"

#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QVBoxLayout>

namespace qvn {

GlassField::GlassField(QLineEdit* edit, double cornerRadius, QWidget* parent)
    : QWidget(parent), edit_(edit), cornerRadius_(cornerRadius) {
    edit_->setFrame(false);
    QPalette colours = edit_->palette();
    colours.setColor(QPalette::Text, toQColor(palette::cream));
    // An opaque base would cover the glass painted beneath.
    colours.setColor(QPalette::Base, Qt::transparent);
    edit_->setPalette(colours);
    const QMargins room = LiquidGlassPanel::shadowRoom().toMargins();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(room + QMargins(10, 6, 10, 6));
    layout->addWidget(edit_);
}

void GlassField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF shape = QRectF(rect()).marginsRemoved(LiquidGlassPanel::shadowRoom());
    paintGlass(painter, shape, cornerRadius_, panelRecipe(palette::surface, kitEnvironment(*this)), glass_);
}

} // namespace qvn
