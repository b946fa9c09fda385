/*
 * Lays out a scrolling column of setting cards and keeps what they show in step with the session's
 * state. The constructor builds the cards first, and the card functions store pointers to the
 * widgets that change later; then it subscribes to four published values and calls showLive, which
 * uses those pointers. User input goes the other way, from a control's callback into model_.
 * Turning off the agent rules and the two nuclear actions can pass through a confirmation dialog,
 * whose closing is reported back to the model.
 */
#include "QuorvaneApp/Views/Settings/SettingsTabView.hpp"

#include "QuorvaneApp/Views/Kit/Fonts.hpp"
#include "QuorvaneApp/State/KeyedEnumTexts.hpp"
#include "QuorvaneApp/State/SessionControl.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"
#include "QuorvaneApp/Views/Kit/Card.hpp"
#include "QuorvaneApp/Views/Kit/ConfirmDialog.hpp"
#include "QuorvaneApp/Views/Kit/KitButton.hpp"
#include "QuorvaneApp/Views/Kit/KitPieces.hpp"
#include "QuorvaneApp/Views/Kit/KitText.hpp"
#include "QuorvaneApp/Views/Kit/SectionTitle.hpp"
#include "QuorvaneApp/Views/Kit/StatusDot.hpp"
#include "QuorvaneApp/Views/Kit/SwitchToggle.hpp"
#include "QuorvaneApp/Views/Settings/IconTileButton.hpp"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>

namespace qvn {
namespace {

// Setting the layout also makes the new widget the parent of the widgets already placed in it, so
// the helpers can create labels and controls without a parent. The returned widget has no parent
// until the caller places it.
QWidget* widgetWith(QLayout* layout) {
    auto* widget = new QWidget;
    widget->setLayout(layout);
    return widget;
}

// A card whose content takes the whole width.
Card* wideCard(QLayout* layout) {
    // The expanding policy lets the content ask for all the width on offer; the height still
    // follows the layout's preferred size.
    QWidget* content = widgetWith(layout);
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return new Card(content);
}

QLabel* rowTitle(const UIText& text) { return textLabel(uiString(text), 12, 500, palette::cream, true); }
QLabel* footnote(const UIText& text) { return textLabel(uiString(text), 9, 400, palette::slate, true); }

// The row title over its caption.
QVBoxLayout* labelBlock(QLabel* title, QLabel* under) {
    // The caller gets the layout itself, not a widget, so it can add further lines, as helperCard
    // does with its error label.
    auto* block = bareLayout<QVBoxLayout>(2);
    block->addWidget(title);
    block->addWidget(under);
    return block;
}

// The button is also the context object of the connection, so the callback is dropped together
// with the button.
KitButton* button(const UIText& title, std::function<void()> pressed) {
    auto* made = new KitButton(ButtonRole::secondary, uiString(title));
    QObject::connect(made, &QAbstractButton::clicked, made, std::move(pressed));
    return made;
}

// The switch starts off whatever the setting is; showLive gives it the configured value. The
// visible title is a separate label, so the switch needs its own accessible name.
SwitchToggle* switchFor(const UIText& name, std::function<void(bool)> changed) {
    auto* toggle = new SwitchToggle(false);
    toggle->setAccessibleName(uiString(name));
    toggle->setOnChange(std::move(changed));
    return toggle;
}

// A row with a label block that takes the room left and a control after it.
QWidget* labelledRow(QLayout* block, QWidget* control, int spacing, Qt::Alignment controlAlignment) {
    // Only the label block has a stretch factor, so extra width goes to the text and the control
    // keeps its own size.
    auto* row = bareLayout<QHBoxLayout>(spacing);
    row->addLayout(block, 1);
    row->addWidget(control, 0, controlAlignment);
    return widgetWith(row);
}

// A compact picker over every case, `width` wide, or as wide as its place
// when that is 0.
template <class T>
std::optional<LiquidSegmentedControl<T>> segmented(const char* name, int width, std::function<void(const T&)> chosen) {
    // The control is built in place inside the optional, with one segment for each value from
    // allCases and its title from titleKey.
    std::optional<LiquidSegmentedControl<T>> control;
    control.emplace(allCases<T>(), std::function<UIText(const T&)>([](const T& value) { return titleKey(value); }), true);
    control->widget()->setObjectName(name);
    // The language picker passes 250 and gets exactly that width; the frost picker passes 0 and is
    // left to the layout of its card.
    if (width > 0) control->widget()->setFixedWidth(width);
    control->onChosen(std::move(chosen));
    return control;
}

} // namespace

// The order matters: the cards are built before the first showLive call, because showLive
// dereferences the labels, dots, switches and pickers that the card functions create.
SettingsTabView::SettingsTabView(SessionControl& session, WorkloadControl& workload, AgentLeases& leases,
                                 Nuclear& nuclear, DashboardActivity& dashboard, QWidget* parent)
    : QScrollArea(parent), model_(session, workload, leases, nuclear, dashboard) {
    setObjectName("settingsTab");
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content follows the viewport's width, which suits the hidden horizontal bar: long
    // captions have to fit the width while the column grows downwards.
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    // A braced list is evaluated from left to right, so the cards are built in the same order in
    // which they appear from top to bottom.
    for (QWidget* card : {helperCard(), windowCard(), languageCard(), frostCard(), agentCard(), nuclearCard(),
                          aboutCard()}) {
        column->addWidget(card);
    }
    // The stretch takes up spare height, so in a tall window the cards stay at the top at their
    // own heights.
    column->addStretch();
    setWidget(content);

    // The published value is ignored, and the generic parameter lets one lambda serve all four
    // sources. Each change refreshes the whole tab from the model, so no card depends on which
    // source fired.
    const auto live = [this](const auto&) { showLive(); };
    subscriptions_.push_back(session.config().subscribe(live));
    subscriptions_.push_back(session.helperSleepDisabled().subscribe(live));
    subscriptions_.push_back(session.helperError().subscribe(live));
    subscriptions_.push_back(session.nuclearReady().subscribe(live));
    // Fills in the titles, captions and control values that the card functions left blank or at
    // their defaults.
    showLive();
}

// The dot, the title and the error start without content and are filled by showLive from the
// model's helper card.
QWidget* SettingsTabView::helperCard() {
    helperDot_ = new StatusDot(false);
    helperTitle_ = rowTitle(verbatim(""));
    helperTitle_->setObjectName("helperTitle");
    helperError_ = textLabel(QString(), 9, 400, palette::orange, true);
    helperError_->setObjectName("helperError");
    QVBoxLayout* block = labelBlock(
        helperTitle_,
        captionLabel(uiKey("The helper owns the one privileged call: sudo pmset disablesleep. Installing it asks for an administrator password once and writes a validated sudoers rule.")));
    // The error becomes a third line under the caption; it takes up room only while showLive makes
    // it visible.
    block->addWidget(helperError_);
    auto* row = bareLayout<QHBoxLayout>(10);
    row->addWidget(helperDot_, 0, Qt::AlignTop);
    row->addLayout(block, 1);
    row->addWidget(button(uiKey("Install / Repair"), [this] { model_.installHelper(); }), 0, Qt::AlignTop);
    auto* stack = bareLayout<QVBoxLayout>(10);
    stack->addWidget(new SectionTitle(uiKey("Privileged helper")));
    stack->addLayout(row);
    return wideCard(stack);
}

QWidget* SettingsTabView::windowCard() {
    // One text serves as both the visible row title and the switch's accessible name, so the two
    // cannot drift apart.
    const UIText title = uiKey("Restore dashboard size and position");
    restoreWindow_ = switchFor(title, [this](bool wanted) { model_.setRestoreWindow(wanted); });
    auto* stack = bareLayout<QVBoxLayout>(0);
    stack->addWidget(labelledRow(labelBlock(rowTitle(title), captionLabel(uiKey("Saved in config.json on every move or resize."))),
                                 restoreWindow_, 10, Qt::AlignVCenter));
    return wideCard(stack);
}

QWidget* SettingsTabView::languageCard() {
    auto* stack = bareLayout<QVBoxLayout>(12);
    stack->addWidget(new SectionTitle(uiKey("Language & style")));
    stack->addWidget(languageRow());
    stack->addWidget(divider());
    stack->addWidget(styleRow());
    stack->addWidget(divider());
    stack->addWidget(iconRow());
    stack->addWidget(divider());
    stack->addWidget(setupRow());
    return wideCard(stack);
}

QWidget* SettingsTabView::languageRow() {
    // A choice goes straight to the model; the picker's shown value is set from the configuration
    // in showLive.
    language_ = segmented<AppLanguage>("language", 250, [this](const AppLanguage& chosen) { model_.chooseLanguage(chosen); });
    return labelledRow(labelBlock(rowTitle(uiKey("Language")),
                                  captionLabel(uiKey("The app follows macOS by default. A chosen language applies after the next launch."))),
                       language_->widget(), 10, Qt::AlignVCenter);
}

QWidget* SettingsTabView::styleRow() {
    style_ = segmented<UIWritingStyle>("style", 220, [this](const UIWritingStyle& chosen) { model_.chooseStyle(chosen); });
    // Blank here because the text depends on the configured style; showLive sets it, as it does
    // for the icon and frost captions.
    styleCaption_ = captionLabel(verbatim(""));
    styleCaption_->setObjectName("styleCaption");
    return labelledRow(labelBlock(rowTitle(uiKey("Explanation style")), styleCaption_), style_->widget(), 10,
                       Qt::AlignVCenter);
}

QWidget* SettingsTabView::iconRow() {
    iconCaption_ = captionLabel(verbatim(""));
    iconCaption_->setObjectName("iconCaption");
    auto* block = bareLayout<QVBoxLayout>(3);
    block->addWidget(rowTitle(uiKey("App icon")));
    block->addWidget(iconCaption_);
    block->addWidget(footnote(uiKey("The Dock icon changes immediately.")));
    auto* tiles = bareLayout<QHBoxLayout>(8);
    // Buttons are stored in the order of iconTiles(), and showLive later pairs them with a fresh
    // list by position. That list therefore has to keep the same order between calls.
    for (const IconTile& tile : model_.iconTiles()) {
        auto* made = new IconTileButton(tile);
        // The variant is copied into the lambda because the tile belongs to a temporary list that
        // is gone once the loop ends, long before a click.
        connect(made, &QAbstractButton::clicked, this, [this, variant = tile.variant] { model_.chooseIcon(variant); });
        tiles_.push_back(made);
        tiles->addWidget(made);
    }
    auto* row = bareLayout<QHBoxLayout>(12);
    row->addLayout(block, 1);
    row->addLayout(tiles);
    return widgetWith(row);
}

QWidget* SettingsTabView::setupRow() {
    auto* buttons = bareLayout<QHBoxLayout>(6);
    buttons->addWidget(button(uiKey("Show tour"), [this] { model_.showTour(); }));
    buttons->addWidget(button(uiKey("Run Setup Again"), [this] { model_.runSetupAgain(); }));
    auto* row = bareLayout<QHBoxLayout>(8);
    row->addLayout(labelBlock(rowTitle(uiKey("Setup")),
                              captionLabel(uiKey("Setup covers the interface language and the helper installation. The tour can be replayed at any time."))),
                   1);
    row->addLayout(buttons);
    return widgetWith(row);
}

QWidget* SettingsTabView::frostCard() {
    // Width 0 leaves the picker unfixed; it sits on its own line under the title instead of beside
    // a label block.
    frost_ = segmented<FrostEffect>("frostEffect", 0, [this](const FrostEffect& chosen) { model_.chooseFrostEffect(chosen); });
    frostCaption_ = captionLabel(verbatim(""));
    frostCaption_->setObjectName("frostCaption");
    auto* stack = bareLayout<QVBoxLayout>(8);
    stack->addWidget(rowTitle(uiKey("Frost overlay")));
    stack->addWidget(frost_->widget());
    stack->addWidget(frostCaption_);
    stack->addWidget(footnote(uiKey("Visibility and animation are configured in Workload → Settings.")));
    return wideCard(stack);
}

QWidget* SettingsTabView::agentCard() {
    const UIText title = uiKey("Control Claude Code, Codex and OpenCode sessions");
    // The model hears of the switch first and then says whether the change needs a question. Only
    // when confirmAgentOff() is set does the dialog open, so the two calls must stay in this
    // order.
    agentRules_ = switchFor(title, [this](bool wanted) {
        model_.switchAgentRules(wanted);
        if (model_.confirmAgentOff()) askAgentOff();
    });
    agentRules_->setObjectName("agentRules");
    auto* stack = bareLayout<QVBoxLayout>(10);
    stack->addWidget(new SectionTitle(uiKey("Agent-native rules")));
    stack->addWidget(labelledRow(
        labelBlock(rowTitle(title),
                   captionLabel(uiKey("Adds an Agent sessions section to Workload. A rule targets one session, a project folder, or a whole harness. Agents can declare their own Eco/Full budget with qvn_declare_workload."))),
        agentRules_, 10, Qt::AlignVCenter));
    return wideCard(stack);
}

// A click on either button only opens the confirmation for its mode; the action itself starts from
// the dialog's callback in askNuclear.
QWidget* SettingsTabView::nuclearCard() {
    nuclearDot_ = new StatusDot(false);
    nuclearStatus_ = textLabel(QString(), 10, 400, palette::slate);
    nuclearStatus_->setObjectName("nuclearStatus");
    auto* row = bareLayout<QHBoxLayout>(8);
    row->addWidget(nuclearDot_, 0, Qt::AlignVCenter);
    row->addWidget(nuclearStatus_, 0, Qt::AlignVCenter);
    row->addStretch();
    row->addWidget(button(uiKey("Shut Down…"), [this] { askNuclear(NuclearMode::shutdown); }));
    row->addWidget(button(uiKey("Restart…"), [this] { askNuclear(NuclearMode::restart); }));
    auto* stack = bareLayout<QVBoxLayout>(10);
    stack->addWidget(new SectionTitle(uiKey("Nuclear")));
    stack->addWidget(captionLabel(uiKey("Quits every user app, force-quits stragglers after five seconds, then powers off or restarts. Unfreezes frozen apps and restores sleep first, so an unsaved-work prompt is never silently skipped.")));
    stack->addLayout(row);
    return wideCard(stack);
}

QWidget* SettingsTabView::aboutCard() {
    auto* name = bareLayout<QHBoxLayout>(4);
    name->addWidget(textLabel(uiString(uiKey("Quorvane")), 11, 500, palette::cream));
    QLabel* version = kitLabel(uiString(model_.version()), FontDesign::monospacedDigits, 11, 600, palette::cream);
    version->setObjectName("version");
    name->addWidget(version);
    name->addStretch();
    auto* texts = bareLayout<QVBoxLayout>(2);
    texts->addLayout(name);
    texts->addWidget(footnote(uiKey("A native app of the 2.0 line, built on the system's interface toolkit and the process table, with no web-runtime shell.")));
    auto* row = bareLayout<QHBoxLayout>(6);
    // The text column takes the spare width, which pushes the three buttons to the right edge.
    row->addLayout(texts, 1);
    row->addWidget(button(uiKey("Send feedback"), [this] { model_.sendFeedback(); }), 0, Qt::AlignVCenter);
    row->addWidget(button(uiKey("Tip"), [this] { model_.openTip(); }), 0, Qt::AlignVCenter);
    row->addWidget(button(uiKey("README"), [this] { model_.openReadme(); }), 0, Qt::AlignVCenter);
    return wideCard(row);
}

// Confirming calls turnAgentRulesOff. The finished signal is emitted however the dialog is closed,
// confirmed or dismissed, so the model learns in both cases that the question is no longer open.
void SettingsTabView::askAgentOff() {
    agentQuestion_ = ConfirmDialog::open(
        *window(), uiString(uiKey("Turn off Agent-native rules?")),
        uiString(uiKey("Every agent session immediately returns to the normal macOS scheduler. Saved project and harness rules stay on disk; turning the setting back on applies them again.")),
        uiString(uiKey("Turn Off and Restore Defaults")), [this] { model_.turnAgentRulesOff(); });
    connect(agentQuestion_, &QDialog::finished, this, [this] { model_.agentQuestionClosed(); });
}

void SettingsTabView::askNuclear(NuclearMode mode) {
    // This has to come first: the next line dereferences the pending alert without a check and
    // relies on the model having just set it.
    model_.askNuclear(mode);
    // The alert is copied, so its texts do not depend on the model's pending state while the
    // dialog is being opened.
    const NuclearAlert alert = *model_.pendingNuclearAlert();
    // The dialog closes before it calls back, so the mode travels with it.
    nuclearAlert_ = ConfirmDialog::open(*window(), uiString(alert.title), uiString(alert.message),
                                        uiString(alert.destructive), [this, mode] { model_.runNuclear(mode); });
    // Dismissing the dialog also ends here, which lets the model close the alert when no mode was
    // run.
    connect(nuclearAlert_, &QDialog::finished, this, [this] { model_.nuclearAlertClosed(); });
}

// Rewrites every live part of the tab from the model's current state, whatever changed. It is safe
// to repeat because it only sets values on existing widgets and creates none.
void SettingsTabView::showLive() {
    const SettingsHelperCard helper = model_.helperCard();
    helperDot_->setActive(helper.dotActive);
    helperTitle_->setText(uiString(helper.title));
    helperError_->setVisible(helper.error.has_value());
    // With no error the label is both hidden and emptied, so an old message does not linger in it.
    helperError_->setText(helper.error ? uiString(*helper.error) : QString());

    const AppConfig& config = model_.config();
    restoreWindow_->setValue(config.restoreWindow);
    language_->setValue(config.language);
    style_->setValue(config.uiStyle);
    styleCaption_->setText(uiString(styleCaption(config.uiStyle)));
    iconCaption_->setText(uiString(iconCaption(config.appIconVariant)));
    const std::vector<IconTile> tiles = model_.iconTiles();
    // Both bounds are checked, so the shorter list decides: with three buttons and two tiles, the
    // third button keeps its former look. Only the frame and the name follow the selection here;
    // the pictures are not loaded again.
    for (std::size_t i = 0; i < tiles_.size() && i < tiles.size(); ++i) tiles_[i]->setTile(tiles[i]);
    frost_->setValue(config.frostEffect);
    frostCaption_->setText(uiString(frostCaption(config.frostEffect)));
    agentRules_->setValue(config.agentNativeRules);

    // The dot and the status line come from the same card value, so they describe the same moment.
    const NuclearCard nuclear = model_.nuclearCard();
    nuclearDot_->setActive(nuclear.dotActive);
    nuclearStatus_->setText(uiString(nuclear.status));
}

} // namespace qvn
