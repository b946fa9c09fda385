#pragma once
// One Dock icon choice of the Settings tab: the variant's picture (or a
// dashed app symbol when the bundle has none) over its name, in a rounded
// frame that is amber while the variant is chosen. A plain button: no
// chrome beyond the frame.

#include "QuorvaneApp/State/Settings/SettingsTabModel.hpp"

#include <QAbstractButton>

class QLabel;

namespace qvn {

class IconTileButton final : public QAbstractButton {
public:
    explicit IconTileButton(const IconTile& tile, QWidget* parent = nullptr);

    // Follows the chosen variant; the picture stays as built.
    void setTile(const IconTile& tile);
    const IconTile& tile() const { return tile_; }
    // The bundle's picture was found and read.
    bool showsPicture() const { return showsPicture_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IconTile tile_;
    QLabel* name_;
    bool showsPicture_ = false;
};

} // namespace qvn
