/*
 * Builds the setup pages one at a time inside a scroll area that a StepSheet frames. A button
 * click goes to the model first; showStep then drops the old page, builds the one the model names
 * and relabels the frame. Texts and selections that follow published state are written by
 * updateLive, which runs after each build and whenever one of the three subscriptions reports a
 * change. The live-part members are the link between the two: a step fills in its own and the rest
 * stay empty, so updateLive tests them before use.
 */
#include "QuorvaneApp/Views/Settings/SetupView.hpp"

#include "QuorvaneApp/State/DashboardActivity.hpp"
#include "QuorvaneApp/Views/Kit/PlainText.hpp"
#include "QuorvaneApp/State/KeyedEnumTexts.hpp"
#include "QuorvaneApp/State/SessionControl.hpp"
#include "QuorvaneApp/State/Settings/InlineCode.hpp"
#include "QuorvaneApp/State/SymbolName.hpp"
#include "QuorvaneApp/Views/Kit/Symbols.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"
#include "QuorvaneApp/Views/Kit/Card.hpp"
#include "QuorvaneApp/Views/Kit/KitButton.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"
#include "QuorvaneApp/Views/Kit/StatusDot.hpp"
#include "QuorvaneApp/Views/Settings/StepSheet.hpp"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qvn {
namespace {

// The page has no parent here because QScrollArea::setWidget takes ownership of it. The column
// comes back through the reference so that the step can fill it.
QWidget* stepPage(QVBoxLayout*& column, int spacing) {
    auto* page = new QWidget;
    column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(spacing);
    return page;
}

QLabel* heading(const UIText& text, QWidget* parent) {
    return sheetLabel(uiString(text), 16, 600, palette::cream, false, parent);
}

// The symbol's box is 24 wide whatever the symbol measures, so titles in the same grid column
// start at the same offset.
QWidget* featureTile(const FeatureTile& tile, QWidget* parent) {
    auto* widget = new QWidget(parent);
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* symbol = new QLabel(widget);
    symbol->setFixedWidth(24);
    symbol->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    symbol->setPixmap(symbolPixmap(tile.symbol, 16, toQColor(palette::amber), widget->devicePixelRatioF()));
    row->addWidget(symbol, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(sheetLabel(uiString(tile.title), 12, 600, palette::cream, false, widget));
    texts->addWidget(sheetLabel(uiString(tile.body), 10, 400, palette::slate, true, widget));
    // In a grid row made taller by its neighbour, the spare height goes below the body, not
    // between it and the title.
    texts->addStretch();
    row->addLayout(texts, 1);
    return widget;
}

} // namespace

// Members are initialised in the order the header declares them, and this list depends on it: the
// sheet reads its step count from model_, and the scroll area takes sheet_ as its parent. The
// callback keeps a reference to the dashboard, which must therefore outlive the view.
SetupView::SetupView(SessionControl& session, DashboardActivity& dashboard, std::function<void()> dismiss,
                     QWidget* parent)
    : QWidget(parent), model_(session, [&dashboard] { dashboard.hideSetup(); }, std::move(dismiss)),
      sheet_(new StepSheet({symbolName("moon.zzz.fill"), 22, uiKey("Welcome to Quorvane"),
                            uiKey("A minute of setup. Everything can be changed later."), QSize(720, 620)},
                           model_.steps().count(), this)),
      scroll_(new QScrollArea(sheet_)) {
    setObjectName("setup");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The sheet's own size, whatever holds it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(sheet_, 0, Qt::AlignLeft | Qt::AlignTop);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The page takes the viewport's width, so long captions wrap instead of running off to the
    // side, where no scroll bar would reach them. A page taller than the viewport scrolls
    // vertically.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither the area nor its viewport paints a background of its own over the sheet's colour.
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    sheet_->body().addWidget(scroll_);
    connect(&sheet_->skip(), &QAbstractButton::clicked, this, [this] { model_.finish(); });
    connect(&sheet_->back(), &QAbstractButton::clicked, this, [this] {
        model_.back();
        showStep();
    });
    connect(&sheet_->primary(), &QAbstractButton::clicked, this, [this] {
        // The index is copied before the call, since advance may leave it unchanged. Going from 0
        // to 1 builds the next page; an unchanged index keeps the page that is already there.
        const std::size_t before = model_.steps().current();
        model_.advance();
        if (model_.steps().current() != before) showStep();
    });
    // The callbacks ignore the value they are handed, and updateLive reads the model instead. One
    // that ran before the first showStep would find every live part empty and change nothing. The
    // three handles are the last members declared, so they are destroyed first, ahead of the model
    // and the controls that updateLive uses.
    configWatch_ = session.config().subscribe([this](const AppConfig&) { updateLive(); });
    helperWatch_ = session.helperSleepDisabled().subscribe([this](const std::optional<bool>&) { updateLive(); });
    errorWatch_ = session.helperError().subscribe([this](const std::optional<std::string>&) { updateLive(); });
    showStep();
}

// The live parts are cleared before the new page is built because building fills in those of the
// new step; clearing afterwards would lose them. setWidget then deletes the previous page, so a
// pointer left over from it would dangle at the next updateLive.
void SetupView::showStep() {
    language_.reset();
    style_.reset();
    styleDescription_ = nullptr;
    helperDot_ = nullptr;
    helperStatus_ = nullptr;
    helperError_ = nullptr;
    installButton_ = nullptr;
    switch (model_.step()) {
    case SetupStep::welcome: scroll_->setWidget(welcomeStep()); break;
    case SetupStep::dependencies: scroll_->setWidget(helperStep()); break;
    case SetupStep::tour: scroll_->setWidget(tourStep()); break;
    }
    sheet_->showStep(model_.steps(), model_.primaryTitle(), false);
    // The new page still has blank live texts and selections that are not yet set, so they are
    // filled in here without waiting for a published change.
    updateLive();
}

// The control keeps its own width at the left edge instead of stretching across the page. The
// block's layout stays open to additions: welcomeStep appends the style description to it.
QWidget* SetupView::optionRow(const UIText& title, const UIText& caption, QWidget* control, QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(sheetLabel(uiString(title), 12, 500, palette::cream, false, block));
    column->addWidget(sheetLabel(uiString(caption), 10, 400, palette::slate, true, block));
    column->addWidget(control, 0, Qt::AlignLeft);
    return block;
}

QWidget* SetupView::welcomeStep() {
    QVBoxLayout* column = nullptr;
    QWidget* page = stepPage(column, 20);
    column->addWidget(heading(uiKey("First, how should the app talk to you?"), page));

    // One generic lambda serves both selectors, as the argument's type picks the titleKey
    // overload.
    const auto title = [](const auto& value) { return titleKey(value); };
    language_.emplace(allCases<AppLanguage>(), std::function<UIText(const AppLanguage&)>(title), true);
    language_->widget()->setObjectName("language");
    language_->widget()->setFixedWidth(280);
    // A choice goes to the model only. What the control shows is set from the model in updateLive.
    language_->onChosen([this](const AppLanguage& language) { model_.chooseLanguage(language); });
    column->addWidget(optionRow(uiKey("Language"),
                                uiKey("The app follows macOS unless you choose otherwise. A new choice applies the next time the app launches."),
                                language_->widget(), page));

    style_.emplace(allCases<UIWritingStyle>(), std::function<UIText(const UIWritingStyle&)>(title), true);
    style_->widget()->setObjectName("style");
    style_->widget()->setFixedWidth(240);
    style_->onChosen([this](const UIWritingStyle& style) { model_.chooseStyle(style); });
    QWidget* styleBlock =
        optionRow(uiKey("Explanation style"),
                  uiKey("Simple keeps labels short and uses a legend. Technical explains the scheduler and the kernel readings."),
                  style_->widget(), page);
    // Created blank and added under the style control, inside the same block, so that it keeps
    // that block's spacing of 8. updateLive writes the text for the current style.
    styleDescription_ = sheetLabel(QString(), 10, 400, palette::slate, true, styleBlock);
    styleDescription_->setObjectName("styleDescription");
    styleBlock->layout()->addWidget(styleDescription_);
    column->addWidget(styleBlock);
    column->addStretch();
    return page;
}

QWidget* SetupView::helperStep() {
    QVBoxLayout* column = nullptr;
    QWidget* page = stepPage(column, 18);
    column->addWidget(heading(uiKey("One privileged helper"), page));
    QLabel* explanation = sheetLabel(QString(), 11, 400, palette::slate, true, page);
    explanation->setObjectName("helperExplanation");
    // sheetLabel makes plain-text labels, which would show the markup's tags as written. The
    // explanation is translated first and marked up afterwards, so the markup is made from the
    // text the user reads.
    explanation->setTextFormat(Qt::RichText);
    explanation->setText(QString::fromStdString(inlineCodeMarkup(uiString(helperExplanation()).toStdString())));
    column->addWidget(explanation);

    auto* content = new QWidget;
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    helperDot_ = new StatusDot(false, content);
    row->addWidget(helperDot_, 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(3);
    helperStatus_ = sheetLabel(QString(), 12, 500, palette::cream, false, content);
    helperStatus_->setObjectName("helperStatus");
    QLabel* note = sheetLabel(QString(), 10, 400, palette::slate, true, content);
    note->setObjectName("helperNote");
    // Set once for the life of the page; updateLive refreshes the other parts of the card but not
    // this note.
    note->setText(uiString(model_.helperCard().note));
    helperError_ = sheetLabel(QString(), 9, 400, palette::orange, true, content);
    helperError_->setObjectName("helperError");
    lines->addWidget(helperStatus_);
    lines->addWidget(note);
    lines->addWidget(helperError_);
    row->addLayout(lines, 1);
    // The label is blank until updateLive takes it from the helper card.
    installButton_ = new KitButton(ButtonRole::secondary, QString(), content);
    installButton_->setObjectName("install");
    connect(installButton_, &QAbstractButton::clicked, this, [this] { model_.installHelper(); });
    row->addWidget(installButton_, 0, Qt::AlignTop);
    column->addWidget(new Card(content, page));

    column->addWidget(sheetLabel(uiString(uiKey("You can install it later from Settings → Privileged helper.")), 10,
                                 400, palette::slate, true, page));
    column->addStretch();
    return page;
}

QWidget* SetupView::tourStep() {
    QVBoxLayout* column = nullptr;
    QWidget* page = stepPage(column, 16);
    column->addWidget(heading(uiKey("The four things this app does"), page));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    const std::vector<FeatureTile> tiles = setupFeatureTiles();
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        // Fills two columns row by row: tile 1 lands in row 0, column 1, and tile 2 in row 1,
        // column 0.
        grid->addWidget(featureTile(tiles[i], page), static_cast<int>(i / 2), static_cast<int>(i % 2));
    }
    // Equal stretch shares spare width evenly between the two columns.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);
    auto* notes = new QVBoxLayout;
    notes->setSpacing(2);
    notes->addWidget(sheetLabel(uiString(uiKey("The ? button in Workload opens a guide written for the style you chose.")),
                                10, 400, palette::slate, true, page));
    notes->addWidget(sheetLabel(uiString(uiKey("You can replay this tour from Settings.")), 10, 400, palette::slate,
                                true, page));
    column->addLayout(notes);
    column->addStretch();
    return page;
}

// Safe to call on a step that lacks some of the parts, since each is tested first; it changes
// values in place and never builds a page.
void SetupView::updateLive() {
    if (language_) language_->setValue(model_.language());
    if (style_) style_->setValue(model_.style());
    if (styleDescription_) styleDescription_->setText(uiString(model_.styleDescription()));
    // This one pointer stands for the dot, the error label and the button as well: helperStep sets
    // the four together and showStep clears them together.
    if (!helperStatus_) return;
    // Read once, so the dot, status, error and button all describe the same moment.
    const HelperCard card = model_.helperCard();
    helperDot_->setActive(card.dotActive);
    helperStatus_->setText(uiString(card.status));
    // A hidden label takes no room in the column, so without an error the card closes up beneath
    // the note.
    helperError_->setVisible(card.error.has_value());
    helperError_->setText(card.error ? uiString(*card.error) : QString());
    installButton_->setText(menuText(uiString(card.button)));
    installButton_->setAccessibleName(uiString(card.button));
    // The new label may be longer or shorter, so the row is told to ask the button for its size
    // again.
    installButton_->updateGeometry();
}

} // namespace qvn
