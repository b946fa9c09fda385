/*
 * Builds one clickable icon choice: a preview picture above a name, inside a rounded frame that it
 * paints itself. The constructor settles the preview once, from the picture file or else from the
 * fallback symbol, and then calls setTile. Later setTile calls replace the stored tile and restyle
 * the name, and paintEvent reads the frame's stroke and fill from that stored tile.
 */
#include "QuorvaneApp/Views/Settings/IconTileButton.hpp"

#include "QuorvaneApp/Views/Kit/Fonts.hpp"
#include "QuorvaneApp/Views/Kit/Symbols.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"
#include "QuorvaneApp/Views/Kit/KitPieces.hpp"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace qvn {
namespace {

constexpr int kWidth = 62;
constexpr int kTilePadding = 7;
constexpr int kPreview = 42;

// A null pixmap means there is no picture path or the file could not be read as an image; the
// constructor turns that into the fallback symbol. The image is scaled in device pixels, so at a
// ratio of 2 the 42-point preview becomes at most 84 pixels on its longer side.
QPixmap picture(const IconTile& tile, qreal ratio) {
    if (!tile.picture) return {};
    const QImage image(QString::fromStdString(tile.picture->string()));
    if (image.isNull()) return {};
    QPixmap scaled = QPixmap::fromImage(image.scaled(QSize(kPreview, kPreview) * ratio, Qt::KeepAspectRatio,
                                                     Qt::SmoothTransformation));
    // Without the ratio, the 84 pixels from a ratio of 2 would be laid out as 84 points and
    // overflow the 42-point label.
    scaled.setDevicePixelRatio(ratio);
    return scaled;
}

} // namespace

IconTileButton::IconTileButton(const IconTile& tile, QWidget* parent)
    : QAbstractButton(parent), tile_(tile), name_(textLabel(uiString(tile.name), 9, 400, palette::slate)) {
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, kTilePadding, 0, kTilePadding);
    column->setSpacing(5);
    auto* preview = new QLabel;
    preview->setFixedSize(kPreview, kPreview);
    preview->setAlignment(Qt::AlignCenter);
    // Both labels let the mouse through, so a click on the picture or the name lands on the button
    // underneath.
    preview->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPixmap shown = picture(tile, devicePixelRatioF());
    showsPicture_ = !shown.isNull();
    if (!showsPicture_) shown = symbolPixmap(tile.fallbackSymbol, 26, toQColor(palette::slate), devicePixelRatioF());
    preview->setPixmap(shown);
    column->addWidget(preview, 0, Qt::AlignHCenter);
    name_->setAlignment(Qt::AlignHCenter);
    name_->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(name_, 0, Qt::AlignHCenter);
    setFixedWidth(kWidth);
    setTile(tile);
}

void IconTileButton::setTile(const IconTile& tile) {
    tile_ = tile;
    setAccessibleName(uiString(tile.accessibleName));
    name_->setText(uiString(tile.name));
    name_->setFont(uiFont(FontDesign::rounded, 9, tile.selected ? 600 : 400));
    QPalette colours = name_->palette();
    colours.setColor(QPalette::WindowText, toQColor(tile.selected ? palette::cream : palette::slate));
    name_->setPalette(colours);
    // The frame's colours and width are read only while painting, so a changed tile needs a
    // repaint to show.
    update();
}

QSize IconTileButton::sizeHint() const { return {kWidth, layout()->sizeHint().height()}; }

void IconTileButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so half of the stroke would fall outside the widget and be
    // clipped. Moving each edge in by half the width, 1 for a stroke of 2, keeps the whole stroke
    // visible.
    const QRectF shape = QRectF(rect()).adjusted(tile_.strokeWidth / 2, tile_.strokeWidth / 2,
                                                 -tile_.strokeWidth / 2, -tile_.strokeWidth / 2);
    painter.setPen(QPen(toQColor(tile_.stroke), tile_.strokeWidth));
    painter.setBrush(toQColor(tile_.fill));
    painter.drawRoundedRect(shape, 10, 10);
}

} // namespace qvn
