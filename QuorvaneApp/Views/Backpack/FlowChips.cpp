/*
 * Lays out one capsule per value in a single row inside a scroll area without visible bars. The
 * row is fixed at construction: a click on a cross only calls the callback with that chip's value,
 * and the chip stays until the owner builds a new FlowChips.
 */
#include "QuorvaneApp/Views/Backpack/FlowChips.hpp"

#include "QuorvaneApp/State/SymbolName.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"
#include "QuorvaneApp/Views/Kit/KitPieces.hpp"
#include "QuorvaneApp/Views/Kit/Symbols.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>

namespace qvn {
namespace {

// A capsule on the surface colour.
class RemovableChip final : public QWidget {
public:
    RemovableChip(const QString& text, std::function<void()> remove) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(8, 4, 8, 4);
        layout->setSpacing(4);
        layout->addWidget(textLabel(text, 10, 400, palette::cream));
        auto* cross = new QToolButton;
        cross->setAutoRaise(true);
        cross->setCursor(Qt::PointingHandCursor);
        cross->setAccessibleName(uiString(uiKey("Remove %1", {text.toStdString()})));
        cross->setIcon(symbolPixmap(symbolName("xmark"), 7, toQColor(palette::slate), devicePixelRatioF()));
        cross->setIconSize(QSize(7, 7));
        cross->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
        // The button is the context object, so the connection ends with the chip.
        QObject::connect(cross, &QToolButton::clicked, cross, std::move(remove));
        layout->addWidget(cross);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(toQColor(palette::surface));
        const QRectF box = rect();
        // A radius of half the height makes the ends semicircles. QRectF keeps the fraction: a
        // height of 21 gives 10.5.
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    }
};

} // namespace

FlowChips::FlowChips(const std::vector<std::string>& values, const Label& label, Remove remove, QWidget* parent)
    : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
    auto* row = new QWidget;
    row->setAutoFillBackground(false);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    for (const std::string& value : values) {
        // `label` is called only here and not kept, while `remove` and the value are copied into
        // each chip for later clicks.
        layout->addWidget(new RemovableChip(QString::fromStdString(label(value)), [remove, value] { remove(value); }));
    }
    layout->addStretch();
    setWidget(row);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // With no vertical scrolling, the area must be exactly as high as its row.
    setFixedHeight(row->sizeHint().height());
}

QSize FlowChips::sizeHint() const { return {widget()->sizeHint().width(), widget()->sizeHint().height()}; }

void FlowChips::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    // A sideways movement takes precedence over a vertical one. One usual wheel notch is 120, so
    // from position 300 it leads to 180; the scroll bar clamps the result at its ends.
    const int step = delta.x() != 0 ? delta.x() : delta.y();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step);
    // Accepted even at the end of the row, so the surrounding sheet does not start to scroll
    // instead.
    event->accept();
}

} // namespace qvn
