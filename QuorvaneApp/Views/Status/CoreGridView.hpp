#pragma once
// The cores card's grid, painted as one widget however many cores there
// are: as many columns of at least 54 points as the width holds, each cell
// a 48-point bar over its label and percentage. Its height follows its
// width.

#include "QuorvaneApp/State/Status/CoreGrid.hpp"

#include <QWidget>

#include <vector>

namespace qvn {

class CoreGridView final : public QWidget {
public:
    explicit CoreGridView(std::vector<CoreCell> cells, QWidget* parent = nullptr);

    // A new sample's cells, painted in place.
    void setCells(std::vector<CoreCell> cells);
    const std::vector<CoreCell>& cells() const { return cells_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int cellHeight() const;

    std::vector<CoreCell> cells_;
};

} // namespace qvn
