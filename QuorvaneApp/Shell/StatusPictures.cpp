/*
 * Supplies the status item's picture at twice its logical size, so that it stays sharp on dense
 * screens. A picture file from the resources folder is preferred; without a folder, or when the
 * file does not load, the moon is painted instead.
 */
#include "QuorvaneApp/Shell/StatusPictures.hpp"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace qvn {
namespace {

QPixmap drawnMoon(StatusPicture picture) {
    constexpr int scale = 2;
    QImage image(kStatusPictureSize * scale, kStatusPictureSize * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The shapes below are given in the 19-unit logical square; the painter doubles them onto the
    // 38-pixel image.
    painter.scale(scale, scale);
    QPainterPath moon;
    moon.addEllipse(QRectF(2, 4, 13, 13));
    QPainterPath bite;
    bite.addEllipse(QRectF(7, 1, 12, 12));
    // Taking the second circle, set higher and further right, out of the first leaves a crescent
    // open to the upper right.
    painter.fillPath(moon.subtracted(bite), QColor(0xe8, 0xe8, 0xf0));
    if (picture == StatusPicture::awake) {
        painter.setPen(QPen(QColor(0xe8, 0xe8, 0xf0), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath z;
        z.moveTo(12, 2);
        z.lineTo(17, 2);
        z.lineTo(12, 7);
        z.lineTo(17, 7);
        painter.drawPath(z);
    }
    painter.end();
    QPixmap pixmap = QPixmap::fromImage(image);
    // With a ratio of 2 the 38 pixels are laid out as 19.
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
}

} // namespace

QPixmap statusPicture(StatusPicture picture, const std::optional<std::filesystem::path>& resourcesFolder) {
    if (resourcesFolder) {
        const std::filesystem::path file = *resourcesFolder / "Pellwick" / std::string(pictureFileName(picture));
        QImage image;
        if (image.load(QString::fromStdString(file.string()))) {
            constexpr int scale = 2;
            // The proportions are kept, so a 100 × 50 file becomes 38 × 19 pixels and not a
            // square.
            QPixmap pixmap = QPixmap::fromImage(image.scaled(kStatusPictureSize * scale, kStatusPictureSize * scale,
                                                             Qt::KeepAspectRatio, Qt::SmoothTransformation));
            pixmap.setDevicePixelRatio(scale);
            return pixmap;
        }
    }
    return drawnMoon(picture);
}

} // namespace qvn
