#include "QuorvaneApp/Views/Kit/WindowFraming.hpp"

#include <QRect>
#include <QWidget>

namespace qvn {

FrameMargins qtFrameMargins(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect content = window.geometry();
    return {double(content.left() - frame.left()), double(content.top() - frame.top()),
            double(frame.right() - content.right()), double(frame.bottom() - content.bottom())};
}

} // namespace qvn
