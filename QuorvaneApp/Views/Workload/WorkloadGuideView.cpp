/*
 * Builds the fixed-size guide sheet: a header with the writing style picker and the Done button, a
 * scrolling body and a footer. The constructor lays out this frame once; showText then fills the
 * body from the model, and does so again each time a style is picked. The body is a list of
 * blocks, which BlockAdder turns into widgets and layouts according to their type. The order in
 * the constructor matters: header makes the Done button that the key shortcuts click, and the
 * scroll area must exist before showText runs.
 */
#include "QuorvaneApp/Views/Workload/WorkloadGuideView.hpp"

#include "QuorvaneApp/State/KeyedEnumTexts.hpp"
#include "QuorvaneApp/State/SessionControl.hpp"
#include "QuorvaneApp/State/SymbolName.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"
#include "QuorvaneApp/Views/Kit/KitButton.hpp"
#include "QuorvaneApp/Views/Kit/KitPieces.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"
#include "QuorvaneApp/Views/Settings/StepSheet.hpp"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>

namespace qvn {
namespace {

// Both steps are needed: Qt fills a plain child widget with its Window colour only when auto-fill
// is on. The palette is copied and changed in that one role, so the others keep their colours.
void fillWith(QWidget& widget, Srgb colour) {
    widget.setAutoFillBackground(true);
    QPalette colours = widget.palette();
    colours.setColor(QPalette::Window, toQColor(colour));
    widget.setPalette(colours);
}

QLabel* wrapping(const UIText& text, double points, int weight, Srgb colour) {
    return textLabel(uiString(text), points, weight, colour, true);
}

// A symbol centred in a column of its own width, at the top of its row.
QLabel* symbolColumn(std::string_view symbol, int points, Srgb colour, int width) {
    QLabel* label = symbolLabel(symbol, points, colour);
    label->setFixedWidth(width);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

// The alignment is that of the row within its parent layout: it keeps a row at the top when the
// parent has more height to give.
QHBoxLayout* topAlignedRow(int spacing) {
    auto* row = bareLayout<QHBoxLayout>(spacing);
    row->setAlignment(Qt::AlignTop);
    return row;
}

QVBoxLayout* textColumn(int spacing) { return bareLayout<QVBoxLayout>(spacing); }

// The texts start 22 + 12 = 34 from the left, a sum ruleList repeats as its margin. The layout is
// returned without a parent; the column it is added to takes ownership.
QLayout* sectionBlock(const GuideSection& section) {
    QHBoxLayout* row = topAlignedRow(12);
    row->addWidget(symbolColumn(section.symbol, 15, section.colour, 22), 0, Qt::AlignTop);
    QVBoxLayout* texts = textColumn(4);
    texts->addWidget(wrapping(section.title, 13, 600, palette::cream));
    texts->addWidget(wrapping(section.text, 11, 400, palette::slate));
    row->addLayout(texts, 1);
    return row;
}

// The legend on the surface colour, its corners rounded.
class LegendCard final : public QWidget {
public:
    // The layout is installed before anything is added, so the labels become children of the card
    // as they go in, including those in the nested rows.
    explicit LegendCard(const GuideLegend& legend) {
        setObjectName("guideLegend");
        QVBoxLayout* column = textColumn(8);
        setLayout(column);
        column->setContentsMargins(12, 12, 12, 12);
        column->addWidget(wrapping(legend.title, 11, 600, palette::cream));
        for (const GuideLegendRow& entry : legend.rows) {
            QHBoxLayout* row = topAlignedRow(8);
            row->addWidget(symbolColumn(entry.symbol, 11, entry.colour, 18), 0, Qt::AlignTop);
            QVBoxLayout* texts = textColumn(1);
            texts->addWidget(wrapping(entry.label, 10, 600, palette::cream));
            texts->addWidget(wrapping(entry.explanation, 10, 400, palette::slate));
            row->addLayout(texts, 1);
            column->addLayout(row);
        }
    }

protected:
    // Painted by hand because an auto-filled background would cover the corners as well. Qt paints
    // children after their parent, so the labels stay on top.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(glassShape(QRectF(rect()), 10), toQColor(palette::surface));
    }
};

// Indented past a section's symbol column and its spacing, so the terms
// line up with the section texts.
QLayout* ruleList(const GuideRuleList& list) {
    QVBoxLayout* column = textColumn(8);
    // 34 is the section's symbol column of 22 plus its spacing of 12; change them together.
    column->setContentsMargins(34, 0, 0, 0);
    for (const GuideRuleNote& note : list.notes) {
        QHBoxLayout* row = topAlignedRow(8);
        QLabel* term = wrapping(note.term, 10, 600, palette::cream);
        // One width for every term lines up the explanations, which start at 34 + 46 + 8 = 88.
        term->setFixedWidth(46);
        row->addWidget(term, 0, Qt::AlignTop);
        row->addWidget(wrapping(note.explanation, 10, 400, palette::slate), 1);
        column->addLayout(row);
    }
    return column;
}

// std::visit needs an overload for each type a block can hold, so a new type does not compile
// until it is handled here. The column is held by reference, so an adder must not outlive it.
struct BlockAdder {
    QVBoxLayout& column;

    void operator()(const GuideIntro& intro) const { column.addWidget(wrapping(intro.text, 12, 400, palette::cream)); }
    void operator()(const GuideLegend& legend) const { column.addWidget(new LegendCard(legend)); }
    void operator()(const GuideSection& section) const { column.addLayout(sectionBlock(section)); }
    void operator()(const GuideRuleList& list) const { column.addLayout(ruleList(list)); }
};

// Returned without a parent; the scroll area takes ownership in showText.
QWidget* guideContent(const GuideText& text) {
    auto* content = new QWidget;
    content->setObjectName("guideContent");
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(text.spacing);
    for (const GuideBlock& block : text.blocks) std::visit(BlockAdder{*column}, block);
    // Takes up the spare height, so a short text stays at the top and its blocks are not spread
    // apart.
    column->addStretch(1);
    return content;
}

} // namespace

// The session is only read here and not kept, so it need not outlive the view.
WorkloadGuideView::WorkloadGuideView(const SessionControl& session, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), dismiss_(std::move(dismiss)),
      picker_(allCases<UIWritingStyle>(), [](const UIWritingStyle& style) { return titleKey(style); }, true) {
    setObjectName("workloadGuide");
    setFixedSize(kSize);
    fillWith(*this, palette::background);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header());
    column->addWidget(divider());
    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    // A bar that is always there keeps the text width the same for long and short texts, so
    // changing the style does not change where lines wrap for that reason.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Makes the content follow the viewport's width, which the wrapping labels need as there is no
    // horizontal scrolling.
    scroll_->setWidgetResizable(true);
    fillWith(*scroll_->viewport(), palette::background);
    column->addWidget(scroll_, 1);
    column->addWidget(footer());
    // Qt has separate codes for the main Return key and the keypad's Enter. Both click the button,
    // so they take the same way out as the mouse.
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        QObject::connect(shortcut, &QShortcut::activated, done_, &QAbstractButton::click);
    }
    // The presenter makes the view as it shows the sheet.
    model_.shown(session.config().value());
    showText();
}

QWidget* WorkloadGuideView::header() {
    const GuideChrome& chrome = guideChrome();
    auto* band = new QWidget;
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(12);
    row->addWidget(new SymbolTile(symbolName("gauge.medium"), 40, 24, 10, 0.12));
    QVBoxLayout* titles = textColumn(2);
    titles->addWidget(textLabel(uiString(chrome.title), 17, 600, palette::cream));
    titles->addWidget(textLabel(uiString(chrome.subtitle), 11, 400, palette::slate));
    row->addLayout(titles);
    // The picker and the gap share what is left until the picker is 190
    // wide; the gap takes the rest.
    row->addStretch(1);
    // The model takes the choice first, because showText shows whatever the model then holds.
    picker_.onChosen([this](const UIWritingStyle& style) {
        model_.choose(style);
        showText();
    });
    picker_.widget()->setMinimumWidth(140);
    picker_.widget()->setMaximumWidth(190);
    row->addWidget(picker_.widget(), 1);
    done_ = new KitButton(ButtonRole::primary, uiString(chrome.done));
    done_->setObjectName("done");
    done_->setAccessibleName(uiString(chrome.done));
    QObject::connect(done_, &QAbstractButton::clicked, this, [this] {
        // An empty callback is allowed; the button then does nothing.
        if (dismiss_) dismiss_();
    });
    row->addWidget(done_);
    return band;
}

// The divider sits in the outer column, which has no margins of its own, so it can span the band,
// while the row below it is inset by 20.
QWidget* WorkloadGuideView::footer() {
    auto* band = new QWidget;
    fillWith(*band, palette::surface);
    QVBoxLayout* column = textColumn(0);
    band->setLayout(column);
    column->addWidget(divider());
    auto* row = new QHBoxLayout;
    row->setContentsMargins(20, 12, 20, 12);
    row->setSpacing(8);
    row->addWidget(symbolLabel(symbolName("info.circle"), 13, palette::slate));
    row->addWidget(textLabel(uiString(guideChrome().footer), 10, 400, palette::slate, true), 1);
    column->addLayout(row);
    return band;
}

// QScrollArea deletes the widget it held before when it gets a new one, so no pointer into the old
// content may be kept. The new content arrives with its layout already installed, which setWidget
// requires.
void WorkloadGuideView::showText() {
    picker_.setValue(model_.mode());
    scroll_->setWidget(guideContent(model_.text()));
}

} // namespace qvn
