#include "QuorvaneApp/Views/Kit/MacMascotView.hpp"

#include "QuorvaneApp/State/Kit/MascotPicture.hpp"
#include "QuorvaneApp/Views/Kit/Symbols.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"

#include <QPaintEngine>
#include <QPainter>

#include <algorithm>

namespace qvn {

MacMascotView::MacMascotView(std::optional<std::filesystem::path> resourcesFolder, MascotState state, int size,
                             QWidget* parent)
    : QWidget(parent), resourcesFolder_(std::move(resourcesFolder)), state_(state), size_(size) {
    // At most `size` wide: in a narrower slot the frame narrows with it and
    // the picture, fitted, shrinks instead of running past the slot's edge.
    setFixedHeight(MascotLook::frameHeight);
    setMinimumWidth(0);
    setMaximumWidth(size_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    resize(size_, MascotLook::frameHeight);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setState(state);
}

void MacMascotView::setState(MascotState state) {
    state_ = state;
    picture_ = QImage();
    fitted_ = QPixmap();
    if (resourcesFolder_) {
        // QImage reads quietly: a missing or broken file just gives none.
        picture_.load(QString::fromStdString(mascotPicturePath(*resourcesFolder_, state).string()));
    }
    update();
}

QSize MacMascotView::sizeHint() const { return {size_, MascotLook::frameHeight}; }

QSize MacMascotView::minimumSizeHint() const { return {0, MascotLook::frameHeight}; }

QRect MacMascotView::frame() const {
    QRect frame(0, 0, std::min(size_, width()), MascotLook::frameHeight);
    frame.moveCenter(rect().center());
    return frame;
}

// Scaling the picture smoothly is most of a paint: done once per state and
// size, each later paint only copies it.
const QPixmap& MacMascotView::fittedPicture(const QSizeF& fitted, double pixelRatio) {
    const QSize pixels = (fitted * pixelRatio).toSize();
    if (fitted_.isNull() || fitted_.size() != pixels) {
        fitted_ = QPixmap::fromImage(picture_.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        fitted_.setDevicePixelRatio(pixelRatio);
    }
    return fitted_;
}

void MacMascotView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds = frame();
    painter.setClipRect(bounds);
    if (!picture_.isNull()) {
        QSizeF fitted = QSizeF(picture_.size());
        fitted.scale(bounds.size(), Qt::KeepAspectRatio);
        QRectF target(QPointF(), fitted);
        target.moveCenter(bounds.center());
        painter.drawPixmap(target.topLeft(), fittedPicture(fitted, painter.paintEngine()->paintDevice()->devicePixelRatioF()));
        return;
    }
    const int side = MascotLook::fallbackSymbolSize;
    const QPixmap symbol = symbolPixmap(MascotLook::fallbackSymbol, side, toQColor(MascotLook::fallbackColour),
                                        painter.paintEngine()->paintDevice()->devicePixelRatioF());
    QRectF target(0, 0, side, side);
    target.moveCenter(bounds.center());
    painter.drawPixmap(target.topLeft(), symbol);
}

} // namespace qvn
