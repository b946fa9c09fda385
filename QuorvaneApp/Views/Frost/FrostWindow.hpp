#pragma once
// The click-through window of ice over one covered window: it carries one
// FrostIceView over its whole area and cuts its shape to the view's, so
// nothing shows outside the covered window's visible parts even where no
// compositor blends translucent pixels. Its frame stays as created.

#include "QuorvaneApp/Views/Frost/FrostIceView.hpp"

#include <QRect>
#include <QWidget>

namespace qvn {

class FrostWindow final : public QWidget {
public:
    // `frame` in Qt's screen coordinates (y down).
    FrostWindow(const QRect& frame, FrostEffect effect, bool compositing);

    FrostIceView& view() { return *view_; }

private:
    FrostIceView* view_;
};

} // namespace qvn
