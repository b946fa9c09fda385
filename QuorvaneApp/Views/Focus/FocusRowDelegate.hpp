#pragma once
// Paints one app row of the Focus list: a rule across the top, the app cell
// (icon, name, bundle id), the status cell and the mode control, whose
// segments are painted chips rather than widgets. A click on a segment, the
// selected one too, reports its mode; a disabled segment takes none. Each
// segment's tooltip comes from helpEvent. Icons are read from the bundle
// once per path and kept.

#include "QuorvaneApp/State/Focus/FocusTabModel.hpp"

#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>

#include <functional>
#include <vector>

namespace qvn {

class FocusRowDelegate final : public QStyledItemDelegate {
public:
    using Chosen = std::function<void(const FocusTab::AppRow& row, FocusAppMode mode)>;

    static constexpr int kRowHeight = 39;
    static constexpr int kStatusWidth = 56;
    static constexpr int kModeWidth = 200;
    static constexpr int kIconSize = 18;

    explicit FocusRowDelegate(Chosen chosen, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The segments' rectangles in a row drawn at `row`, in control order.
    static std::vector<QRectF> segmentRects(const QRectF& row, const FocusModeControl& control);
    // How many rows it has painted.
    int paints() const { return paints_; }

private:
    const QPixmap& icon(const std::string& path, qreal pixelRatio) const;

    Chosen chosen_;
    mutable QHash<QString, QPixmap> icons_;
    mutable int paints_ = 0;
};

} // namespace qvn
