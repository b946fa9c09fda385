/*
 * Paints the rows of the Focus app list and handles clicks and tooltips on their mode segments,
 * without a widget per row. Painting, clicking and tooltips all take the segment positions from
 * segmentRects(), so what is drawn and what reacts stay the same area. Rows and controls are read
 * from the list model each time, and only the icons are kept here.
 */
#include "QuorvaneApp/Views/Focus/FocusRowDelegate.hpp"

#include "QuorvaneApp/Views/Kit/Fonts.hpp"
#include "QuorvaneApp/State/Focus/AppIconLocator.hpp"
#include "QuorvaneApp/State/Kit/Palette.hpp"
#include "QuorvaneApp/State/SymbolName.hpp"
#include "QuorvaneApp/Views/Kit/Symbols.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"
#include "QuorvaneApp/Views/Focus/FocusAppListModel.hpp"
#include "QuorvaneApp/Views/Kit/ChoiceChip.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace qvn {
namespace {

constexpr double kSegmentPoints = 9;
constexpr double kSegmentPaddingX = 7;
constexpr double kSegmentPaddingY = 4;
constexpr double kNotePaddingX = 6;
constexpr double kRowSpacing = 8;
constexpr double kModeSpacing = 4;

QFont rowSegmentFont(bool selected) { return uiFont(FontDesign::rounded, kSegmentPoints, selected ? 600 : 400); }

// The semibold face is the wider one, so a segment keeps its size when
// selected.
QSizeF rowSegmentSize(const std::string& title) {
    const QFontMetricsF metrics(rowSegmentFont(true));
    return {std::ceil(metrics.horizontalAdvance(QString::fromStdString(title)) + 2 * kSegmentPaddingX),
            std::ceil(metrics.height() + 2 * kSegmentPaddingY)};
}

// Shared by the reserved width and the drawing of the note, which keeps the note clear of the
// segments. Zero without a note.
double rowNoteWidth(const FocusModeControl& control) {
    if (!control.note) return 0;
    return std::ceil(QFontMetricsF(rowSegmentFont(false)).horizontalAdvance(uiString(*control.note)) + 2 * kNotePaddingX);
}

// The control's whole width, trailing in the mode cell.
double rowControlWidth(const FocusModeControl& control) {
    double width = 0;
    // Each segment adds a gap after itself. With a note the last gap separates the two; without
    // one it is taken off again. Segments of 40 and 50 give 98 with both gaps, so 128 with a note
    // of 30, or 94 with none.
    for (const FocusModeSegment& segment : control.segments) width += rowSegmentSize(segment.title).width() + kModeSpacing;
    return control.note ? width + rowNoteWidth(control) : width - kModeSpacing;
}

// The row without its rule.
QRectF rowBody(const QRectF& row) { return row.adjusted(0, 1, 0, 0); }

// Null for an invalid index or a model of another class, such as a proxy. The callers test for it
// before they use a row.
const FocusAppListModel* appListOf(const QModelIndex& index) {
    return dynamic_cast<const FocusAppListModel*>(index.model());
}

// Gives the index of the segment under the point, which is also its index in control.segments, or
// -1 for a gap, the note and the rest of the row.
int rowSegmentAt(const QRectF& row, const FocusModeControl& control, const QPointF& point) {
    const std::vector<QRectF> rects = FocusRowDelegate::segmentRects(row, control);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        if (rects[i].contains(point)) return static_cast<int>(i);
    }
    return -1;
}

void paintAppCell(QPainter& painter, const QRectF& cell, const FocusTab::AppRow& row, const QPixmap& icon) {
    const QRectF iconRect(cell.left(), cell.center().y() - FocusRowDelegate::kIconSize / 2.0,
                          FocusRowDelegate::kIconSize, FocusRowDelegate::kIconSize);
    // The size in points, not pixels. An icon that is not square, or the smaller fallback symbol,
    // is centred in the icon's square instead of being stretched to it.
    const QSizeF drawn = icon.deviceIndependentSize();
    painter.drawPixmap(QRectF(iconRect.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn), icon,
                       QRectF(icon.rect()));
    const QRectF texts = cell.adjusted(FocusRowDelegate::kIconSize + kRowSpacing, 0, 0, 0);
    const QFont nameFont = uiFont(FontDesign::rounded, 12, 500);
    const QFont idFont = uiFont(FontDesign::rounded, 9);
    const double nameHeight = QFontMetricsF(nameFont).height();
    const double idHeight = QFontMetricsF(idFont).height();
    // Centres name and identifier as one block with a gap of 1: heights of 16 and 12 make 29, so
    // the block starts 14.5 above the middle.
    const double top = texts.center().y() - (nameHeight + 1 + idHeight) / 2;
    painter.setFont(nameFont);
    painter.setPen(toQColor(palette::cream));
    const QRectF nameRect(texts.left(), top, texts.width(), nameHeight);
    painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(nameFont).elidedText(QString::fromStdString(row.name), Qt::ElideRight, texts.width()));
    painter.setFont(idFont);
    painter.setPen(toQColor(palette::slate));
    const QRectF idRect(texts.left(), top + nameHeight + 1, texts.width(), idHeight);
    // Elided in the middle, so that both the start and the end of a long identifier stay readable.
    painter.drawText(idRect, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(idFont).elidedText(QString::fromStdString(row.bundleId), Qt::ElideMiddle,
                                                      texts.width()));
}

void paintStatusCell(QPainter& painter, const QRectF& cell, const FocusTab::AppRow& row) {
    painter.setFont(uiFont(FontDesign::rounded, 9));
    painter.setPen(toQColor(row.running ? palette::teal : palette::slate));
    painter.drawText(cell, Qt::AlignCenter, uiString(FocusTabModel::statusCell(row)));
}

void paintModeCell(QPainter& painter, const QRectF& row, const FocusModeControl& control) {
    const std::vector<QRectF> rects = FocusRowDelegate::segmentRects(row, control);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const FocusModeSegment& segment = control.segments[i];
        // Keeps the reduced opacity of a disabled segment from reaching the next one or the note.
        painter.save();
        if (!segment.enabled) painter.setOpacity(0.45);
        paintChoiceChip(painter, rects[i], QString::fromStdString(segment.title), segment.selected, false,
                        kSegmentPoints);
        painter.restore();
    }
    if (!control.note) return;
    const double width = rowNoteWidth(control);
    const QRectF note(rowBody(row).right() - width, rowBody(row).top(), width, rowBody(row).height());
    painter.setFont(rowSegmentFont(false));
    painter.setPen(toQColor(control.noteWarns ? palette::orange : palette::slate));
    painter.drawText(note, Qt::AlignCenter, uiString(*control.note));
}

} // namespace

FocusRowDelegate::FocusRowDelegate(Chosen chosen, QObject* parent)
    : QStyledItemDelegate(parent), chosen_(std::move(chosen)) {}

// Lays the segments out from left to right so that the control ends at the row's right edge. With
// the right edge at 600, segments of 40 and 50 and a note of 30, the width is 128: the segments
// start at 472 and 516, and the second ends at 566, one gap before the note at 570.
std::vector<QRectF> FocusRowDelegate::segmentRects(const QRectF& row, const FocusModeControl& control) {
    std::vector<QRectF> rects;
    const QRectF cell = rowBody(row);
    double x = cell.right() - rowControlWidth(control);
    for (const FocusModeSegment& segment : control.segments) {
        const QSizeF size = rowSegmentSize(segment.title);
        rects.emplace_back(x, cell.center().y() - size.height() / 2, size.width(), size.height());
        x += size.width() + kModeSpacing;
    }
    return rects;
}

// Returns the icon from the cache, loading it on the first request for a path. The reference
// points into the cache, so it is meant for use at once, as paint() does, and not for keeping
// across another call.
const QPixmap& FocusRowDelegate::icon(const std::string& path, qreal pixelRatio) const {
    const QString key = QString::fromStdString(path);
    if (const auto found = icons_.constFind(key); found != icons_.constEnd()) return *found;
    QPixmap picture;
    if (!path.empty()) {
        if (const auto file = AppIconLocator::iconFile(path)) {
            QImageReader reader(QString::fromStdString(file->string()));
            const QImage image = reader.read();
            if (!image.isNull()) {
                // Scaled to device pixels for a sharp picture: at a ratio of 2 it gets twice the
                // pixels per side, and setting the ratio on it makes it draw at the icon size
                // again.
                const int pixels = static_cast<int>(std::lround(kIconSize * pixelRatio));
                picture = QPixmap::fromImage(
                    image.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation));
                picture.setDevicePixelRatio(pixelRatio);
            }
        }
    }
    // Covers an empty path, an app without an icon file and an image that cannot be read. The
    // symbol is cached like a real icon, so a failed lookup is not repeated at every repaint.
    if (picture.isNull()) picture = symbolPixmap(symbolName("app.dashed"), 13, toQColor(palette::slate), pixelRatio);
    return *icons_.insert(key, picture);
}

void FocusRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const FocusAppListModel* model = appListOf(index);
    if (!model) return;
    ++paints_;
    const FocusTab::AppRow& row = model->row(index.row());
    const QRectF rect(option.rect);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillRect(QRectF(rect.left(), rect.top(), rect.width(), 1), toQColor(palette::border));
    const QRectF cells = rowBody(rect);
    // The app cell takes what the two fixed columns and the gaps before them leave over, so a
    // narrow list shortens the names first.
    const QRectF appCell(cells.left(), cells.top(), cells.width() - kStatusWidth - kModeWidth - 2 * kRowSpacing,
                         cells.height());
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    paintAppCell(*painter, appCell, row, icon(row.path, ratio));
    paintStatusCell(*painter, QRectF(appCell.right() + kRowSpacing, cells.top(), kStatusWidth, cells.height()), row);
    // Gets the full row, not the cells, because segmentRects() takes off the rule's point itself.
    paintModeCell(*painter, rect, model->control(index.row()));
    painter->restore();
}

QSize FocusRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), kRowHeight};
}

// Acts on the release of the left button over a segment. False leaves the event unhandled, as for
// a click beside the segments. A disabled segment still claims the click but chooses nothing.
bool FocusRowDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) {
    if (event->type() != QEvent::MouseButtonRelease) return false;
    const FocusAppListModel* model = appListOf(index);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (!model || mouse->button() != Qt::LeftButton) return false;
    // Built anew from the model, so the click is judged by the current busy and vault flags.
    const FocusModeControl control = model->control(index.row());
    const int hit = rowSegmentAt(QRectF(option.rect), control, mouse->position());
    if (hit < 0) return false;
    const FocusModeSegment& segment = control.segments[static_cast<std::size_t>(hit)];
    if (segment.enabled && chosen_) chosen_(model->row(index.row()), segment.mode);
    return true;
}

bool FocusRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) {
    const FocusAppListModel* model = appListOf(index);
    if (!model || event->type() != QEvent::ToolTip) return QStyledItemDelegate::helpEvent(event, view, option, index);
    const FocusModeControl control = model->control(index.row());
    const int hit = rowSegmentAt(QRectF(option.rect), control, event->pos());
    if (hit < 0) {
        // Between segments an open tooltip is taken down, so that it does not linger for a segment
        // the pointer has left. The event still counts as handled.
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(),
                       QString::fromStdString(control.segments[static_cast<std::size_t>(hit)].tooltip), view);
    return true;
}

} // namespace qvn
