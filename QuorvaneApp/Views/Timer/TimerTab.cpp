/*
 * Builds the scrolling timer tab: a session card around the countdown ring and a column of
 * settings cards. A snapshot with the same kind and length updates just the ring and the title,
 * while other changes ask for a rebuild, which throws body_ away and makes it anew from the
 * controls' current values. The ring outlives these rebuilds, so it has to leave body_ before
 * body_ is deleted. The switches, chips and session buttons call the session or backpack control
 * rather than edit the view, and the subscriptions made in the constructor schedule the rebuilds.
 */
#include "QuorvaneApp/Views/Timer/TimerTab.hpp"

#include "QuorvaneApp/Views/Kit/Fonts.hpp"
#include "QuorvaneApp/State/BackpackControl.hpp"
#include "QuorvaneApp/State/KeyedEnumTexts.hpp"
#include "QuorvaneApp/State/SessionControl.hpp"
#include "QuorvaneApp/State/SymbolName.hpp"
#include "QuorvaneApp/State/Timer/BackpackCardModel.hpp"
#include "QuorvaneApp/State/Timer/PowerProtection.hpp"
#include "QuorvaneApp/State/Timer/ProtectionSetter.hpp"
#include "QuorvaneApp/Views/Kit/Symbols.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"
#include "QuorvaneApp/Views/Dashboard/SheetPresenter.hpp"
#include "QuorvaneApp/Views/Kit/BannerView.hpp"
#include "QuorvaneApp/Views/Kit/Card.hpp"
#include "QuorvaneApp/Views/Kit/ChoiceChip.hpp"
#include "QuorvaneApp/Views/Kit/ConfirmDialog.hpp"
#include "QuorvaneApp/Views/Kit/ExperimentalBadge.hpp"
#include "QuorvaneApp/Views/Kit/KitButton.hpp"
#include "QuorvaneApp/Views/Kit/KitPieces.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"
#include "QuorvaneApp/Views/Kit/SessionFields.hpp"
#include "QuorvaneApp/Views/Kit/LiquidSegmentedControl.hpp"
#include "QuorvaneApp/Views/Kit/SectionTitle.hpp"
#include "QuorvaneApp/Views/Kit/SwitchToggle.hpp"
#include "QuorvaneApp/Views/Timer/CountdownRing.hpp"
#include "QVNCore/Async/Detached.hpp"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

namespace qvn {
namespace {

// The size policy goes on the content, not on the Card: it grows sideways and keeps its preferred
// height.
Card* card(QWidget* content) {
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return new Card(content);
}

// A symbol on a button, let through to the button for clicks.
void attachSymbol(KitButton* button, std::string_view name, int size, Srgb colour, Qt::Alignment side) {
    // A widget holds one layout, so this works once per button. The label becomes the button's
    // child and is deleted with it.
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->addWidget(symbolLabel(name, size, colour), 0, side | Qt::AlignVCenter);
}

// The amber outline of a selected preset.
class PresetFrame final : public QWidget {
public:
    // The layout makes the button a child of the frame. Its one-point margin is there whether
    // selected or not, so choosing a preset does not change the size of a grid cell.
    PresetFrame(KitButton* button, bool selected) : selected_(selected) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(1, 1, 1, 1);
        layout->addWidget(button);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (selected_) paintRoundedPanel(*this, std::nullopt, palette::amber, 7);
    }

private:
    bool selected_;
};

// A setting's switch row, its switch enabled as given.
QWidget* settingRow(const UIText& title, const UIText& detail, bool value, bool enabled,
                    std::function<void(bool)> changed) {
    // The starting value goes in before the handler is attached, so building a row does not write
    // the setting back.
    auto* toggle = new SwitchToggle(value);
    toggle->setEnabled(enabled);
    toggle->setOnChange(std::move(changed));
    return switchRow(title, detail, toggle);
}

} // namespace

TimerTab::TimerTab(SessionControl& session, BackpackControl& backpack, SheetPresenter* sheets, QWidget* parent)
    : QScrollArea(parent), session_(session), backpack_(backpack), sheets_(sheets), content_(new QWidget) {
    verticalScrollLook(*this);
    content_->setAutoFillBackground(false);
    // rebuild adds each new body_ through content_->layout(), so this layout must be in place
    // before the first rebuild.
    bareLayout<QVBoxLayout>(content_, 0);
    setWidget(content_);
    // content_ is both parent and paint host, so the canvas scrolls along with the ring and can
    // lie above body_.
    ring_ = new CountdownRing(*content_, content_);
    // Set before the subscriptions start, because followSnapshot compares incoming snapshots with
    // built_.
    built_ = session_.snapshot().value();
    ring_->setSnapshot(built_);

    subscriptions_ = followSessionFields(
        session_, [this](const SessionSnapshot& snapshot) { followSnapshot(snapshot); }, [this] { scheduleRebuild(); });
    subscriptions_.push_back(backpack_.backpackStatus().subscribe([this](const auto&) { scheduleRebuild(); }));
    // Called directly instead of scheduled, so body_, layout_ and statusTitle_ are set when the
    // constructor returns.
    rebuild();
}

bool TimerTab::showBackpackSettings() const {
    // With a presenter its own state is the answer, which also covers a sheet closed from
    // elsewhere; the member flag counts when there is no presenter.
    return sheets_ ? sheets_->visible(DashboardSheet::backpackSettings).value() : showBackpackSettings_;
}

void TimerTab::setShowBackpackSettings(bool shown) {
    if (sheets_ && shown) sheets_->show(DashboardSheet::backpackSettings);
    if (sheets_ && !shown) sheets_->hide(DashboardSheet::backpackSettings);
    // Without a presenter, recording the flag is all this call does.
    showBackpackSettings_ = shown;
}

void TimerTab::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    const EnvironmentLookup variables = [this](const std::string& name) { return session_.context().variable(name); };
    // Asked on each show event, not just the first, so coming back to the tab can open the sheet
    // again.
    if (opensBackpackSheet(variables)) setShowBackpackSettings(true);
}

void TimerTab::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // A new size leads to a rebuild when it changes the computed layout. The canvas is placed
    // either way, since the ring can shift without a rebuild.
    if (timerLayout(viewport()->width(), viewport()->height()) != layout_) scheduleRebuild();
    ring_->placeCanvas();
}

// A countdown step keeps the kind and the length: only the ring and the
// title change.
void TimerTab::followSnapshot(const SessionSnapshot& snapshot) {
    // Runs ahead of the comparison, so the ring's animations start at once and do not wait for a
    // rebuild.
    ring_->setSnapshot(snapshot);
    // built_ stays the snapshot the body was made from until rebuild replaces it, so several
    // changes in a row are measured against the card on screen. A total that stays at 1800 while
    // the countdown runs returns here; a new total of 3600 goes on to a rebuild.
    if (snapshot.kind == built_.kind && snapshot.totalDuration == built_.totalDuration) {
        statusTitle_->setText(QString::fromStdString(session_.statusTitle()));
        return;
    }
    scheduleRebuild();
}

void TimerTab::scheduleRebuild() {
    // Goes through rebuildSoon_ rather than calling rebuild, because rebuild deletes body_ and the
    // click that led here may come from a widget inside it.
    rebuildSoon_.request();
}

void TimerTab::rebuild() {
    // Read afresh, so the body shows the current state and not the snapshot that asked for the
    // rebuild. built_ and layout_ are set before the cards, which are built from them.
    built_ = session_.snapshot().value();
    layout_ = timerLayout(viewport()->width(), viewport()->height());
    // sessionCard put the ring inside body_, and deleting a widget deletes its children, so the
    // ring is moved out first.
    ring_->setParent(content_);
    // statusTitle_ dies here too; sessionCard assigns a new label before this method returns, so
    // followSnapshot does not meet the old one.
    delete body_;
    body_ = new QWidget(content_);
    QWidget* session = sessionCard(layout_);
    QWidget* settings = settingsColumn();
    if (layout_.wide) {
        auto* layout = new QHBoxLayout(body_);
        layout->setContentsMargins(24, 0, 24, 0);
        layout->setSpacing(28);
        layout->addWidget(session, 1, Qt::AlignVCenter);
        settings->setFixedWidth(static_cast<int>(kTimerSettingsWidth));
        layout->addWidget(settings, 0, Qt::AlignVCenter);
        // Gives the centred cards the full height of the viewport to centre in. Taller content
        // still grows past it and scrolls.
        body_->setMinimumHeight(viewport()->height());
    } else {
        auto* layout = bareLayout<QVBoxLayout>(body_, 24);
        session->setMinimumHeight(static_cast<int>(layout_.sessionCardMinHeight));
        layout->addWidget(session);
        settings->setMaximumWidth(static_cast<int>(kTimerSettingsMaxWidth));
        auto* centred = bareLayout<QHBoxLayout>(0);
        centred->addStretch();
        // The stretches on both sides have factor 0 and the column has 1, so the column widens
        // first. Once it reaches its maximum width, the rest is split between the sides and
        // centres it.
        centred->addWidget(settings, 1);
        centred->addStretch();
        layout->addLayout(centred);
    }
    content_->layout()->addWidget(body_);
    // Both are shown before placeCanvas, which copies the ring's visibility to the canvas.
    // Changing its parent hid the ring, so it needs its own show().
    body_->show();
    ring_->show();
    ring_->placeCanvas();
}

QWidget* TimerTab::sessionCard(const TimerLayout& layout) {
    // The qvn:: prefix picks the free function that makes the model; the bare name would find this
    // method. Whether "session" is among the busy entries is read at build time, so the buttons
    // keep that state until the next rebuild.
    const SessionCard model = qvn::sessionCard(built_, session_.context().busy().contains("session"));
    auto* card = new QWidget;
    // The casts give both branches one type, so the same margins, spacing and stretches serve the
    // row and the column.
    QBoxLayout* blocks = layout.sideBySide ? static_cast<QBoxLayout*>(new QHBoxLayout(card))
                                           : static_cast<QBoxLayout*>(new QVBoxLayout(card));
    blocks->setContentsMargins(20, 0, 20, 0);
    blocks->setSpacing(20);
    blocks->addStretch();

    auto* ringBlock = new QWidget;
    // The fixed width keeps a longer status title from widening the block and moving the ring; the
    // 146-point ring has 7 points to spare on each side.
    ringBlock->setFixedWidth(160);
    QVBoxLayout* ringLayout = bareLayout<QVBoxLayout>(ringBlock, 10);
    // Takes the ring out of content_ and, once this card is laid out, into body_.
    ringLayout->addWidget(ring_, 0, Qt::AlignHCenter);
    // Kept in a member because followSnapshot rewrites its text between rebuilds.
    statusTitle_ = textLabel(QString::fromStdString(session_.statusTitle()), 15, 600, palette::cream, true);
    statusTitle_->setAlignment(Qt::AlignHCenter);
    ringLayout->addWidget(statusTitle_);
    blocks->addWidget(ringBlock, 0, Qt::AlignCenter);

    auto* controls = new QWidget;
    controls->setMaximumWidth(420);
    QVBoxLayout* controlLayout = bareLayout<QVBoxLayout>(controls, 10);
    controlLayout->addWidget(new SectionTitle(uiKey("Start a session")));
    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    for (std::size_t index = 0; index < model.presets.size(); ++index) {
        const PresetButton& preset = model.presets[index];
        auto* button = new KitButton(ButtonRole::secondary, uiString(preset.title));
        button->setEnabled(model.controlsEnabled);
        if (preset.selected) attachSymbol(button, symbolName("checkmark"), 10, palette::cream, Qt::AlignRight);
        // The seconds are copied because preset refers into model, a local that is gone by the
        // time of a click. Using the button as context ends the connection with it. spawn hands
        // the work to the session's executor, so the handler does not wait for the session to
        // start.
        QObject::connect(button, &QAbstractButton::clicked, button, [this, seconds = preset.seconds] {
            spawn(session_.context().executor(), session_.start(seconds));
        });
        // A small minimum lets the buttons shrink with the column; otherwise the longest title
        // would set how narrow the grid can get.
        button->setMinimumWidth(10);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Fills two columns row by row: index 3 lands in row 1, column 1.
        grid->addWidget(new PresetFrame(button, preset.selected), static_cast<int>(index / 2),
                        static_cast<int>(index % 2));
    }
    controlLayout->addLayout(grid);

    auto* forever = new KitButton(ButtonRole::primary, uiString(uiKey("Forever")));
    forever->setEnabled(model.controlsEnabled);
    attachSymbol(forever, symbolName("infinity"), 12, palette::inkOnAmber, Qt::AlignLeft);
    QObject::connect(forever, &QAbstractButton::clicked, forever,
                     [this] { spawn(session_.context().executor(), session_.startForever()); });
    controlLayout->addWidget(forever);

    auto* restore = new KitButton(ButtonRole::secondary, uiString(uiKey("Restore Sleep")));
    // Follows its own flag, not controlsEnabled, so it can differ from the start buttons.
    restore->setEnabled(model.restoreEnabled);
    attachSymbol(restore, symbolName("moon.fill"), 12, palette::cream, Qt::AlignLeft);
    QObject::connect(restore, &QAbstractButton::clicked, restore,
                     [this] { spawn(session_.context().executor(), session_.restoreSleep()); });
    controlLayout->addWidget(restore);

    if (model.cancelLinkShown) {
        auto* cancel = new QPushButton(uiString(uiKey("Cancel timer and restore sleep")));
        cancel->setFlat(true);
        cancel->setCursor(Qt::PointingHandCursor);
        cancel->setFont(uiFont(FontDesign::rounded, 11));
        cancel->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; text-align: left; padding: 0; }")
                                  .arg(toQColor(palette::slate).name()));
        cancel->setEnabled(model.controlsEnabled);
        // Runs the same restoreSleep as the button above, but is enabled by the flag of the start
        // buttons.
        QObject::connect(cancel, &QAbstractButton::clicked, cancel,
                         [this] { spawn(session_.context().executor(), session_.restoreSleep()); });
        controlLayout->addWidget(cancel, 0, Qt::AlignLeft);
    }
    // Beside the ring the controls are centred vertically; below it the empty alignment lets them
    // fill the space they are given.
    blocks->addWidget(controls, 1, layout.sideBySide ? Qt::AlignVCenter : Qt::Alignment());
    blocks->addStretch();
    return card;
}

QWidget* TimerTab::settingsColumn() {
    auto* column = new QWidget;
    QVBoxLayout* layout = bareLayout<QVBoxLayout>(column, 16);
    layout->setContentsMargins(24, 0, 24, 24);
    // Both banners are optional and read once here, so one appears or goes away with a rebuild.
    if (const auto warning = session_.batteryWarning()) {
        layout->addWidget(new BannerView(QString::fromStdString(*warning), Tone::warning));
    }
    if (const auto banner = helperBanner(session_.helperError().value())) {
        layout->addWidget(new BannerView(uiString(*banner), Tone::error));
    }
    // Adds its cards straight to the column's layout, so the place of this call puts them below
    // the banners and above the backpack card.
    powerCards(column);
    layout->addWidget(backpackCard());
    layout->addWidget(textLabel(uiString(uiKey("Sessions persist in config.json; a crash or relaunch resumes them. Restore Sleep is the only action that re-enables sleep.")),
                                10, 400, palette::slate, true));
    return column;
}

QWidget* TimerTab::powerCards(QWidget* column) {
    // The cast holds because settingsColumn gives the column a QVBoxLayout before calling this; a
    // column with another kind of layout would break it.
    auto* layout = static_cast<QVBoxLayout*>(column->layout());
    const AppConfig& config = session_.config().value();
    const auto setter = [this](ProtectionSetting setting) {
        // Captures the setting by value, since the switch calls this long after powerCards has
        // returned.
        return [this, setting](bool wanted) { setProtection(session_, setting, wanted); };
    };
    const std::vector<SwitchRow>& rows = protectionSwitchRows();
    // Captures the locals by reference, which is sound because rowFor is called just within this
    // method; the handler it passes on holds its own copies.
    const auto rowFor = [&](ProtectionSetting setting, bool enabled = true) {
        for (const SwitchRow& row : rows) {
            if (row.setting == setting)
                return settingRow(row.title, row.detail, protectionValue(config, setting), enabled, setter(setting));
        }
        // A setting with no entry in the table gives null, so the ones asked for below need a row
        // in protectionSwitchRows. The cast keeps the lambda's two return types the same.
        return static_cast<QWidget*>(nullptr);
    };

    // Without a power row to show, the whole card is left out and the column starts with the Low
    // Power card.
    if (const auto power = powerRow(session_.powerSnapshot().value())) {
        auto* content = new QWidget;
        auto* line = new QHBoxLayout(content);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        line->addWidget(symbolLabel(power->symbol, 12, palette::cream));
        line->addWidget(textLabel(uiString(power->label), 12, 500, palette::cream));
        line->addStretch();
        if (power->percent) {
            QLabel* percent = textLabel(QString::fromStdString(*power->percent), 14, 600, power->percentColour);
            // Replaces the label's font so that digits share one width and the number does not
            // jitter as it changes.
            percent->setFont(uiFont(FontDesign::monospacedDigits, 14, 600));
            line->addWidget(percent);
        }
        layout->addWidget(card(content));
    }

    auto* lowMotion = new QWidget;
    QVBoxLayout* lowMotionLayout = bareLayout<QVBoxLayout>(lowMotion, 12);
    auto* lowPower = bareLayout<QHBoxLayout>(10);
    auto* lowPowerTexts = new QVBoxLayout;
    lowPowerTexts->setSpacing(2);
    lowPowerTexts->addWidget(textLabel(uiString(uiKey("Low Power Mode")), 12, 500, palette::cream));
    lowPowerTexts->addWidget(textLabel(uiString(uiKey("Read-only here — the toggle lives in System Settings → Battery.")),
                                       10, 400, palette::slate, true));
    lowPower->addLayout(lowPowerTexts, 1);
    const LowPowerState state = lowPowerState(session_.lowPowerMode().value());
    lowPower->addWidget(textLabel(uiString(state.text), 11, 600, state.colour), 0, Qt::AlignVCenter);
    lowMotionLayout->addLayout(lowPower);
    lowMotionLayout->addWidget(divider());
    lowMotionLayout->addWidget(rowFor(ProtectionSetting::lowMotionInLowPower));
    // Depends on whether low motion is in force, not on the switch above, so the switch can be on
    // with no note shown.
    if (session_.lowMotion()) {
        auto* note = bareLayout<QHBoxLayout>(5);
        note->addWidget(symbolLabel(symbolName("bolt.batteryblock.fill"), 9, palette::teal));
        note->addWidget(textLabel(uiString(uiKey("Low Motion is active — glass blur and spring animations are off.")), 9,
                                  500, palette::teal, true),
                        1);
        lowMotionLayout->addLayout(note);
    }
    layout->addWidget(card(lowMotion));

    const PowerProtection protection = powerProtection(config);
    auto* protect = new QWidget;
    QVBoxLayout* protectLayout = bareLayout<QVBoxLayout>(protect, 12);
    protectLayout->addWidget(new SectionTitle(uiKey("Power protection")));
    protectLayout->addWidget(rowFor(ProtectionSetting::keepDisplayAwake));
    protectLayout->addWidget(rowFor(ProtectionSetting::batteryProtect));
    protectLayout->addWidget(rowFor(ProtectionSetting::forceSleep));
    auto* grace = new QVBoxLayout;
    // The indent marks the grace row as belonging to Force sleep above it.
    grace->setContentsMargins(22, 0, 0, 0);
    grace->setSpacing(4);
    // The row is disabled rather than removed, so its stored value stays in view while Force sleep
    // is off.
    grace->addWidget(rowFor(ProtectionSetting::sleepGrace, protection.graceEnabled));
    if (protection.graceNoteShown) {
        grace->addWidget(textLabel(uiString(uiKey("Available when Force sleep is on.")), 9, 400, palette::slate));
    }
    protectLayout->addLayout(grace);
    protectLayout->addWidget(divider());
    protectLayout->addWidget(rowFor(ProtectionSetting::batteryNotify));
    if (protection.remindersShown) {
        auto* chips = bareLayout<QHBoxLayout>(8);
        chips->addWidget(textLabel(uiString(uiKey("Warn me at")), 10, 400, palette::slate));
        for (const ReminderChip& reminder : protection.chips) {
            auto* chip = new ChoiceChip(QString::fromStdString(reminder.text), reminder.selected);
            chip->setToolTip(uiString(reminder.tooltip));
            chip->setAccessibleName(uiString(reminder.accessibleName));
            // The percent is copied because protection is a local. The session gets the percent
            // alone, not the chip's state, and does the toggling itself.
            QObject::connect(chip, &QAbstractButton::clicked, chip, [this, percent = reminder.percent] {
                session_.toggleBatteryWarnPercent(percent);
            });
            chips->addWidget(chip);
        }
        chips->addStretch();
        protectLayout->addLayout(chips);
        protectLayout->addWidget(
            textLabel(uiString(uiKey("The 2% critical alert is always sent. Its wording follows the protections above.")),
                      9, 400, palette::slate, true));
    }
    layout->addWidget(card(protect));
    return column;
}

QWidget* TimerTab::backpackCard() {
    // This copy is for drawing. The handlers below read the config again when used and change one
    // part of it, so a late click does not write back old values: if the intensity has changed
    // since the card was built, the master switch keeps the new one.
    const BackpackSettings settings = session_.config().value().backpack;
    auto* content = new QWidget;
    QVBoxLayout* layout = bareLayout<QVBoxLayout>(content, 12);

    auto* header = bareLayout<QHBoxLayout>(10);
    header->addWidget(symbolLabel(symbolName("backpack.fill"), 15, palette::amber), 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* titleRow = bareLayout<QHBoxLayout>(6);
    titleRow->addWidget(textLabel(uiString(uiKey("Backpack Mode")), 12, 500, palette::cream));
    titleRow->addWidget(experimentalBadge(ExperimentalBadge::tag));
    titleRow->addStretch();
    titles->addLayout(titleRow);
    titles->addWidget(textLabel(
        uiString(uiKey("For a Mac in a bag: while the lid is closed, it lowers priority on the heaviest apps. Auto-pause is experimental — a paused app can take seconds to wake, so lower priority is the safe default.")),
        10, 400, palette::slate, true));
    header->addLayout(titles, 1);
    auto* master = new SwitchToggle(settings.enabled);
    master->setAccessibleName(uiString(uiKey("Backpack Mode")));
    master->setOnChange([this](bool wanted) {
        backpack_.setBackpack(withBackpackEnabled(session_.config().value().backpack, wanted));
    });
    header->addWidget(master, 0, Qt::AlignTop);
    layout->addLayout(header);

    // With the mode off the card is just its header, so the master switch is the way to reach the
    // rest.
    if (settings.enabled) {
        LiquidSegmentedControl<BackpackIntensity> intensity(allCases<BackpackIntensity>(),
                                                            [](const BackpackIntensity& value) { return titleKey(value); },
                                                            true);
        // Set before onChosen, so showing the stored intensity does not count as a choice and
        // write it back.
        intensity.setValue(settings.intensity);
        intensity.onChosen([this](const BackpackIntensity& value) {
            backpack_.setBackpack(withBackpackIntensity(session_.config().value().backpack, value));
        });
        intensity.widget()->setMaximumWidth(300);
        // The widget goes into the layout; the control object itself is local to this block.
        layout->addWidget(intensity.widget());

        const BackpackStatusLine status = backpackStatusLine(backpack_.backpackStatus().value(), settings);
        auto* statusRow = bareLayout<QHBoxLayout>(6);
        auto* dot = new QLabel;
        dot->setFixedSize(6, 6);
        // A radius of 3 on a 6-point square makes the dot round.
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;")
                               .arg(toQColor(status.active ? palette::orange : palette::teal).name()));
        statusRow->addWidget(dot);
        QLabel* statusText =
            textLabel(uiString(status.text), 10, 500, status.active ? palette::orange : palette::slate, true);
        // A fixed object name lets the label be found with findChild although each rebuild makes a
        // new one.
        statusText->setObjectName(QStringLiteral("backpackStatus"));
        statusRow->addWidget(statusText, 1);
        layout->addLayout(statusRow);

        auto* autoPause = bareLayout<QHBoxLayout>(4);
        auto* autoSwitch = new SwitchToggle(settings.freezeApps, SwitchToggle::Size::small);
        autoSwitch->setAccessibleName(uiString(uiKey("Pause apps automatically")));
        autoSwitch->setOnChange([this](bool wanted) {
            // Switching on leads to the question, and true is stored by its confirm handler.
            // Switching off stores false at once.
            if (autoPauseStep(wanted) == AutoPauseStep::ask) {
                askAutoPause();
            } else {
                backpack_.setBackpack(withAutoPause(session_.config().value().backpack, false));
            }
        });
        autoPause->addWidget(autoSwitch);
        autoPause->addSpacing(4);
        autoPause->addWidget(textLabel(uiString(uiKey("Pause apps automatically")), 10, 500, palette::cream));
        autoPause->addWidget(experimentalBadge(ExperimentalBadge::plain));
        autoPause->addStretch();
        layout->addLayout(autoPause);

        auto* advancedRow = bareLayout<QHBoxLayout>(8);
        auto* advanced = new KitButton(ButtonRole::secondary, uiString(uiKey("Advanced…")));
        QObject::connect(advanced, &QAbstractButton::clicked, advanced, [this] { setShowBackpackSettings(true); });
        advancedRow->addWidget(advanced);
        advancedRow->addStretch();
        // Comes from the snapshot this body was built from; a new session kind schedules a
        // rebuild, which refreshes the note.
        advancedRow->addWidget(
            textLabel(uiString(backpackSessionNote(built_.isActive())), 9, 400, palette::slate, true));
        layout->addLayout(advancedRow);
    }
    return card(content);
}

// Switching auto-pause on only asks; the switch stays off until the answer
// stores it.
void TimerTab::askAutoPause() {
    // One question at a time: a second request while a dialog is up does nothing.
    if (question_) return;
    confirmAutoPause_ = true;
    // Opened on the window and not on a widget in body_, so a rebuild while the question is up
    // does not take the dialog with it. The confirm handler reads the config when it runs, so
    // settings changed in the meantime are kept.
    question_ = ConfirmDialog::open(
        *window(), uiString(uiKey("Enable experimental auto-pause?")),
        uiString(uiKey("A paused large app can take seconds to wake and may hold a shared resource. Apps over 1 GB, input methods, terminals, IDEs, Orca, Vadero and agent harnesses stay protected unless you change the advanced settings.")),
        uiString(uiKey("Enable Auto-Pause")),
        [this] { backpack_.setBackpack(withAutoPause(session_.config().value().backpack, true)); });
    // QDialog emits finished for accept and reject alike, so the flag clears whatever the answer.
    QObject::connect(question_, &QDialog::finished, this, [this] { confirmAutoPause_ = false; });
}

} // namespace qvn
