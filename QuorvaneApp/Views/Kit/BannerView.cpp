/*
 * Shows a message as an icon label and a text label in a row, over a box the widget paints itself.
 * setMessage fills both labels and stores the tone; paintEvent looks the box's colour up from that
 * stored tone, so icon and box agree. The constructor calls setMessage last, because the icon's
 * size is measured from the text's font, which must be set by then.
 */
#include "QuorvaneApp/Views/Kit/BannerView.hpp"

#include "QuorvaneApp/Views/Kit/Fonts.hpp"
#include "QuorvaneApp/State/Kit/BannerStyle.hpp"
#include "QuorvaneApp/Views/Kit/Symbols.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace qvn {

BannerView::BannerView(const QString& text, Tone tone, QWidget* parent)
    : QWidget(parent), icon_(new QLabel(this)), text_(new QLabel(this)) {
    text_->setFont(uiFont(FontDesign::rounded, BannerMetrics::textPoints));
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    // The row is aligned to the top of its items: in a taller slot the text
    // stays level with the icon.
    text_->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    text_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // A changed copy of the label's palette: only the text colour departs from what the label
    // inherits.
    QPalette colours = text_->palette();
    colours.setColor(QPalette::WindowText, toQColor(palette::cream));
    text_->setPalette(colours);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(BannerMetrics::padding, BannerMetrics::padding, BannerMetrics::padding, BannerMetrics::padding);
    row->setSpacing(BannerMetrics::spacing);
    row->addWidget(icon_, 0, Qt::AlignTop);
    row->addWidget(text_, 1);
    // The hinted height is a floor: a layout may give the banner more, but should not squeeze it
    // below that.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    setMessage(text, tone);
}

void BannerView::setMessage(const QString& text, Tone tone) {
    tone_ = tone;
    const BannerStyle style = bannerStyle(tone);
    // The icon takes the text's size and sits on its first line.
    const int size = text_->fontMetrics().height();
    icon_->setPixmap(symbolPixmap(style.symbol, size, toQColor(style.colour), devicePixelRatioF()));
    icon_->setFixedSize(size, size);
    text_->setText(text);
    update();
}

void BannerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Srgb colour = bannerStyle(tone_).colour;
    // A pen 1 wide reaches half a pixel to each side of its path. In a widget 100 wide the path
    // runs from 0.5 to 99.5, so the outline covers 0 to 100 and is not clipped.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(toQColor(colour, BannerMetrics::outlineOpacity), 1));
    painter.setBrush(toQColor(colour, BannerMetrics::fillOpacity));
    painter.drawRoundedRect(box, BannerMetrics::cornerRadius, BannerMetrics::cornerRadius);
}

} // namespace qvn
