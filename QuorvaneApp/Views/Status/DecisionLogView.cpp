/*
 * Builds the whole sheet once, in the constructor: a title bar, a divider, and below them either a
 * scrolling list or a centred note when there are no entries. The entries pass through
 * decisionRows, which turns them into display rows, and rowBlock makes one widget for each. The
 * title bar also wires the Done button and its two keys to the dismiss callback, so every way of
 * closing here ends in the same click. Pieces are created without a parent and get their owner
 * when a layout or the scroll area takes them in.
 */
#include "QuorvaneApp/Views/Status/DecisionLogView.hpp"

#include "QuorvaneApp/Views/Kit/HostTime.hpp"
#include "QuorvaneApp/State/Status/DecisionRows.hpp"
#include "QuorvaneApp/State/SymbolName.hpp"
#include "QuorvaneApp/Views/Kit/Symbols.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"
#include "QuorvaneApp/Views/Kit/KitButton.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"
#include "QuorvaneApp/Views/Kit/KitPieces.hpp"
#include "QuorvaneApp/Views/Kit/KitText.hpp"

#include <QBoxLayout>
#include <QScrollArea>
#include <QShortcut>

namespace qvn {
namespace {

QWidget* rowBlock(const DecisionRow& row) {
    auto* block = new QWidget;
    block->setObjectName("decisionRow");
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 7, 0, 7);
    column->setSpacing(3);
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    // Labels of 10 and 11 points share the line, so they are set on its bottom edge instead of
    // being centred against each other.
    const Qt::Alignment baseline = Qt::AlignBottom;
    line->addWidget(kitLabel(QString::fromStdString(row.time), FontDesign::monospacedDigits, 10, 600, palette::slate),
                    0, baseline);
    line->addWidget(kitLabel(QString::fromStdString(row.actor), FontDesign::rounded, 10, 600, row.actorColour), 0,
                    baseline);
    line->addWidget(kitLabel(QString::fromStdString(row.action), FontDesign::rounded, 11, 500, palette::cream), 0,
                    baseline);
    line->addStretch();
    column->addLayout(line);
    // Without a detail no label is added, so the row keeps neither an empty line nor the 3-point
    // gap above it.
    if (!row.detail.empty()) {
        QLabel* detail = kitLabel(QString::fromStdString(row.detail), FontDesign::rounded, 10, 400, palette::slate, true);
        detail->setObjectName("decisionDetail");
        column->addWidget(detail);
    }
    return block;
}

} // namespace

DecisionLogView::DecisionLogView(const std::vector<DecisionEntry>& newestFirst, std::function<void()> dismiss,
                                 QWidget* parent)
    : QWidget(parent) {
    setObjectName("decisionLog");
    setMinimumSize(kDecisionSheetMinWidth, kDecisionSheetMinHeight);
    // A plain child widget paints no background of its own; the fill flag makes Qt paint the
    // Window colour set below. In that code palette() is the widget's own QPalette, while
    // palette::background is the kit's colour, since a name before :: never finds a function.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, toQColor(palette::background));
    setPalette(colours);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(titleBar(std::move(dismiss)));
    layout->addWidget(dividerLine());
    // The stretch of 1 hands all spare height to the body, so the title bar keeps its own height
    // as the sheet grows.
    layout->addWidget(newestFirst.empty() ? emptyState() : list(newestFirst), 1);
}

QSize DecisionLogView::sizeHint() const { return {kDecisionSheetWidth, kDecisionSheetHeight}; }

QWidget* DecisionLogView::titleBar(std::function<void()> dismiss) {
    const DecisionSheetTexts& texts = decisionSheetTexts();
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(8);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(kitLabel(uiString(texts.title), FontDesign::rounded, 15, 600, palette::cream));
    titles->addWidget(kitLabel(uiString(texts.subtitle), FontDesign::rounded, 10, 400, palette::slate));
    row->addLayout(titles);
    row->addStretch();
    auto* done = new KitButton(ButtonRole::secondary, uiString(texts.done), bar, true);
    done->setObjectName("done");
    row->addWidget(done, 0, Qt::AlignVCenter);
    // done() dereferences this pointer, so the constructor has to run titleBar before anyone can
    // ask for the button.
    done_ = done;
    // The callback moves into the connection and lives as long as it. An empty std::function would
    // throw when called, hence the check.
    QObject::connect(done, &QAbstractButton::clicked, this, [dismiss = std::move(dismiss)] {
        if (dismiss) dismiss();
    });
    // Qt tells the main Return key from the keypad's Enter, so each needs its own shortcut. Both
    // go through click(), which does nothing while the button is disabled.
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        QObject::connect(shortcut, &QShortcut::activated, done, &QAbstractButton::click);
    }
    return bar;
}

QWidget* DecisionLogView::emptyState() {
    auto* body = new QWidget;
    body->setObjectName("emptyState");
    auto* column = new QVBoxLayout(body);
    column->setSpacing(8);
    // Equal stretches here and at the end keep the symbol and text in the vertical middle.
    column->addStretch();
    auto* symbol = new QLabel;
    symbol->setPixmap(symbolPixmap(symbolName("list.bullet.rectangle"), 20, toQColor(palette::slate),
                                   symbol->devicePixelRatioF()));
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    column->addWidget(kitLabel(uiString(decisionSheetTexts().empty), FontDesign::rounded, 12, 400, palette::slate), 0,
                      Qt::AlignHCenter);
    column->addStretch();
    return body;
}

QWidget* DecisionLogView::list(const std::vector<DecisionEntry>& newestFirst) {
    auto* scroll = new QScrollArea;
    verticalScrollLook(*scroll);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 0, 16, 0);
    column->setSpacing(0);
    for (const DecisionRow& row : decisionRows(newestFirst, hostTimeOfDay)) {
        column->addWidget(rowBlock(row));
        // A divider follows every row, the last one included.
        column->addWidget(dividerLine({palette::border, 0.5}));
    }
    // Takes up the height that a short list leaves, so the rows stay at the top at their natural
    // height.
    column->addStretch();
    scroll->setWidget(content);
    return scroll;
}

} // namespace qvn
