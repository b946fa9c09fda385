/*
 * Paints one cell per core, a bar with a label and a percentage beneath it, in as many columns as
 * the width allows. setCells stores the values and requests a repaint, and a new layout too when
 * the count changes. Measuring and painting take their columns from coreGridColumns and their row
 * height from cellHeight, so the height asked for matches the rows drawn.
 */
#include "QuorvaneApp/Views/Status/CoreGridView.hpp"

#include "QuorvaneApp/Views/Kit/Fonts.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace qvn {
namespace {

constexpr int kCellSpacing = 4;
constexpr double kBarRadius = 3;

QFont cellFont() { return uiFont(FontDesign::monospacedDigits, 9, 600); }

} // namespace

CoreGridView::CoreGridView(std::vector<CoreCell> cells, QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setCells(std::move(cells));
}

void CoreGridView::setCells(std::vector<CoreCell> cells) {
    // Only another number of cores changes the grid's height.
    const bool resized = cells.size() != cells_.size();
    cells_ = std::move(cells);
    // The cells are painted rather than made of child widgets, so this description is what gives a
    // screen reader their values.
    QStringList described;
    for (const CoreCell& cell : cells_) described << QString::fromStdString(cell.label + " " + cell.percent);
    setAccessibleDescription(described.join(", "));
    if (resized) updateGeometry();
    update();
}

int CoreGridView::cellHeight() const {
    const int line = QFontMetrics(cellFont()).height();
    // The bar, then twice a gap and a line of text: with a line of 11, that adds 2 × (4 + 11) = 30
    // to the bar.
    return static_cast<int>(kCoreBarHeight) + 2 * (kCellSpacing + line);
}

int CoreGridView::heightForWidth(int width) const {
    const int columns = coreGridColumns(width);
    // Rounds up, so 10 cells in 8 columns make (10 + 7) / 8 = 2 rows. With no cells the height is
    // 0; the formula below would otherwise subtract a gap.
    const int rows = static_cast<int>((cells_.size() + columns - 1) / columns);
    return rows == 0 ? 0 : rows * cellHeight() + (rows - 1) * kCoreGridSpacing;
}

QSize CoreGridView::sizeHint() const {
    // Prefers eight columns at their minimum width, with the seven gaps between them.
    constexpr int kWidth = 8 * kCoreColumnMinWidth + 7 * kCoreGridSpacing;
    return {kWidth, heightForWidth(kWidth)};
}

QSize CoreGridView::minimumSizeHint() const { return {kCoreColumnMinWidth, 0}; }

void CoreGridView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(cellFont());
    const int columns = coreGridColumns(width());
    // The gaps are taken off first and the rest is shared equally, in fractions of a pixel, so the
    // last column ends at the right edge.
    const double columnWidth = (width() - (columns - 1.0) * kCoreGridSpacing) / columns;
    const int line = QFontMetrics(cellFont()).height();
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        const CoreCell& cell = cells_[i];
        // With 8 columns, cell 9 falls in column 1 of row 1.
        const double left = static_cast<double>(i % columns) * (columnWidth + kCoreGridSpacing);
        const double top = static_cast<double>(i / columns) * (cellHeight() + kCoreGridSpacing);
        const QRectF track(left, top, columnWidth, kCoreBarHeight);
        painter.fillPath(glassShape(track, kBarRadius), toQColor(palette::white, 0.06));
        // The fill stands on the track's bottom edge and grows upwards. It is not clipped here, so
        // barHeight has to stay within kCoreBarHeight.
        const QRectF fill(left, track.bottom() - cell.barHeight, columnWidth, cell.barHeight);
        painter.fillPath(glassShape(fill, kBarRadius), toQColor(cell.colour));
        const QRectF label(left, track.bottom() + kCellSpacing, columnWidth, line);
        painter.setPen(toQColor(palette::slate));
        painter.drawText(label, Qt::AlignCenter, QString::fromStdString(cell.label));
        painter.setPen(toQColor(palette::cream));
        // One line and one gap below the label, which uses up exactly the height cellHeight
        // reserves.
        painter.drawText(label.translated(0, line + kCellSpacing), Qt::AlignCenter, QString::fromStdString(cell.percent));
    }
}

} // namespace qvn
