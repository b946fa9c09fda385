#pragma once
// Pellwick in the Mac's condition: the state's picture from the bundle's
// Pellwick folder, drawn whole (letterboxed) in a frame `size` wide (less
// when the view is given less) and 156 high, and clipped to it. Each time
// the state is set the file is read again; nothing is cached between
// states, and within one the picture is scaled once for the frame. Without
// a folder, a file or a picture that decodes, the slate laptop symbol at 54
// stands centred in the same frame, and nothing is logged. The picture is
// decoration: it has
// no accessible name or description for assistive technologies to read.

#include "QVNCore/KeepAwake/MacStatus.hpp"

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <filesystem>
#include <optional>

namespace qvn {

class MacMascotView final : public QWidget {
public:
    // `resourcesFolder` is the main bundle's; none for a binary without one.
    MacMascotView(std::optional<std::filesystem::path> resourcesFolder, MascotState state, int size,
                  QWidget* parent = nullptr);

    // Whether the dashboard is visible does not change the drawing, so the
    // view does not take it.
    void setState(MascotState state);

    MascotState state() const { return state_; }
    bool showsPicture() const { return !picture_.isNull(); }
    // The frame the picture or the symbol is drawn in.
    QRect frame() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QPixmap& fittedPicture(const QSizeF& fitted, double pixelRatio);

    std::optional<std::filesystem::path> resourcesFolder_;
    MascotState state_;
    int size_;
    QImage picture_;
    QPixmap fitted_;
};

} // namespace qvn
