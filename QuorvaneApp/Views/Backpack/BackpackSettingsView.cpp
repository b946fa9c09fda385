/*
 * Edits a private draft of the settings and hands it to BackpackControl only in done(). A handler
 * changes draft_, through edit() or, for a slider, directly, and then asks for a rebuild. The
 * rebuild discards all four cards and creates them again from draft_ and the current status,
 * running apps and memory, so anything a card's widget holds that is not in draft_ is lost. The
 * picker is a separate window that survives rebuilds and sends its pick through edit() as well.
 */
#include "QuorvaneApp/Views/Backpack/BackpackSettingsView.hpp"

#include "QuorvaneApp/Views/Kit/Fonts.hpp"
#include "QuorvaneApp/State/BackpackControl.hpp"
#include "QuorvaneApp/State/KeyedEnumTexts.hpp"
#include "QuorvaneApp/State/SessionControl.hpp"
#include "QuorvaneApp/State/SymbolName.hpp"
#include "QuorvaneApp/State/WorkloadControl.hpp"
#include "QuorvaneApp/Views/Kit/Symbols.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"
#include "QuorvaneApp/Views/Kit/ExperimentalBadge.hpp"
#include "QuorvaneApp/Views/Backpack/AppPickerView.hpp"
#include "QuorvaneApp/Views/Backpack/FlowChips.hpp"
#include "QuorvaneApp/Views/Kit/Card.hpp"
#include "QuorvaneApp/Views/Kit/ChoiceChip.hpp"
#include "QuorvaneApp/Views/Kit/KitButton.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"
#include "QuorvaneApp/Views/Kit/KitPieces.hpp"
#include "QuorvaneApp/Views/Kit/LiquidSegmentedControl.hpp"
#include "QuorvaneApp/Views/Kit/SectionTitle.hpp"
#include "QuorvaneApp/Views/Kit/SheetFocus.hpp"
#include "QuorvaneApp/Views/Kit/SwitchToggle.hpp"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTimer>

#include <cmath>
#include <set>

namespace qvn {
namespace {

// A plain link-like button: its text, or a symbol and its text.
QPushButton* sheetLinkButton(const QString& text, Srgb colour, std::string_view symbol = {}) {
    auto* button = new QPushButton(text);
    button->setFlat(true);
    // Return belongs to Done, never to the button that has the focus.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(uiFont(FontDesign::rounded, 10));
    // The colour is written as #rrggbb, so any transparency in it would be dropped.
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 0; text-align: left; }")
                              .arg(toQColor(colour).name()));
    if (!symbol.empty()) {
        button->setIcon(symbolPixmap(symbol, 10, toQColor(colour), button->devicePixelRatioF()));
        button->setIconSize(QSize(10, 10));
    }
    return button;
}

// The toggle gets its value at construction and its handler afterwards, so showing the draft's
// value is not reported as a change.
QWidget* sheetToggleRow(const UIText& title, const UIText& detail, bool value, std::function<void(bool)> changed) {
    auto* toggle = new SwitchToggle(value);
    toggle->setOnChange(std::move(changed));
    return switchRow(title, detail, toggle);
}

// `fill` runs once, before this returns, and is not kept, so it may safely use the caller's locals
// by reference. Handlers that it connects run later and need copies.
Card* sheetCard(const UIText& title, int spacing, const std::function<void(QVBoxLayout&)>& fill) {
    auto* content = new QWidget;
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QVBoxLayout* layout = bareLayout<QVBoxLayout>(content, spacing);
    layout->addWidget(new SectionTitle(title));
    fill(*layout);
    return new Card(content);
}

} // namespace

// Header, scroll area and footer are built once here; later rebuilds replace only what is inside
// cards_. The draft is a snapshot and does not follow the configuration afterwards, which is why
// done() reads the configuration again.
BackpackSettingsView::BackpackSettingsView(SessionControl& session, WorkloadControl& workload,
                                           BackpackControl& backpack, std::function<void()> dismiss,
                                           std::optional<BackpackSettings> copy, QWidget* parent)
    : QWidget(parent), session_(session), workload_(workload), backpack_(backpack), dismiss_(std::move(dismiss)),
      draft_(copy ? std::move(*copy) : session.config().value().backpack) {
    setObjectName(QStringLiteral("backpackSettings"));
    setFixedSize(580, 680);
    fillBackground(*this, palette::background);
    QVBoxLayout* stack = bareLayout<QVBoxLayout>(this, 0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 20, 20, 20);
    header->setSpacing(12);
    QLabel* tile = symbolLabel(symbolName("backpack.fill"), 22, palette::amber);
    tile->setFixedSize(40, 40);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(QStringLiteral("background: rgba(240,192,74,31); border-radius: 10px;"));
    header->addWidget(tile);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* titleRow = bareLayout<QHBoxLayout>(6);
    titleRow->addWidget(textLabel(uiString(uiKey("Backpack Mode")), 17, 600, palette::cream));
    titleRow->addWidget(experimentalBadge(ExperimentalBadge::tag));
    titleRow->addStretch();
    titles->addLayout(titleRow);
    titles->addWidget(textLabel(uiString(uiKey("What happens while the lid is closed and the Mac stays awake")), 11,
                                400, palette::slate));
    header->addLayout(titles, 1);
    stack->addLayout(header);
    stack->addWidget(divider());

    auto* scrolled = new QWidget;
    QVBoxLayout* scrolledLayout = bareLayout<QVBoxLayout>(scrolled, 0);
    scrolledLayout->setContentsMargins(20, 20, 20, 20);
    // cards_ is a lasting frame around the replaceable body_. The scroll area and its content
    // widget therefore stay the same objects across rebuilds.
    cards_ = new QWidget(scrolled);
    bareLayout<QVBoxLayout>(cards_, 0);
    scrolledLayout->addWidget(cards_);
    scrolledLayout->addStretch();
    QScrollArea* scroll = sheetList(scrolled);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stack->addWidget(scroll, 1);

    auto* footerLayout = new QHBoxLayout;
    footerLayout->setContentsMargins(20, 12, 20, 12);
    footerLayout->setSpacing(8);
    footerLayout->addWidget(symbolLabel(symbolName("info.circle"), 12, palette::slate));
    footerLayout->addWidget(
        textLabel(uiString(uiKey("Backpack never slows or pauses system services, input methods, menu-bar agents, terminals, IDEs, Orca, Vadero or agent harnesses.")),
                  10, 400, palette::slate, true),
        1);
    auto* cancel = new KitButton(ButtonRole::secondary, uiString(uiKey("Cancel")));
    QObject::connect(cancel, &QAbstractButton::clicked, this, [this] { dismiss_(); });
    footerLayout->addWidget(cancel);
    auto* doneButton = new KitButton(ButtonRole::primary, uiString(uiKey("Done")));
    QObject::connect(doneButton, &QAbstractButton::clicked, this, [this] { done(); });
    footerLayout->addWidget(doneButton);
    stack->addWidget(sheetFooter(footerLayout));

    // The lambda is generic because the three sources carry different value types, and it ignores
    // the value because rebuild() reads the current ones itself. The configuration is left out on
    // purpose of this list: a change to it has no effect on the open sheet until done() merges it.
    const auto later = [this](const auto&) { scheduleRebuild(); };
    subscriptions_.push_back(backpack_.backpackStatus().subscribe(later));
    subscriptions_.push_back(workload_.runningApps().subscribe(later));
    subscriptions_.push_back(workload_.memory().subscribe(later));
    // Called directly rather than requested, so the cards exist when the constructor returns.
    rebuild();
}

// The draft is combined with the configuration as it is at this moment, not as it was when the
// sheet opened. Storing comes before dismiss_(), and no member is used after that call, since it
// closes the sheet.
void BackpackSettingsView::done() {
    backpack_.setBackpack(settingsOnDone(draft_, session_.config().value().backpack));
    dismiss_();
}

// Qt passes a key event up to the parent when the focused child ignores it, so this sees only keys
// that no child has used. Key_Return is the main key and Key_Enter the one on the keypad; both
// count as "Done".
void BackpackSettingsView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        done();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The change is applied before this returns, so `change` may capture by reference and the next
// edit starts from the updated draft. Only the widgets lag behind until the rebuild.
void BackpackSettingsView::edit(const std::function<void(BackpackSettings&)>& change) {
    change(draft_);
    scheduleRebuild();
}

// Handlers of widgets inside body_ end up here. Calling rebuild() directly would delete the very
// widget whose signal is still being delivered.
void BackpackSettingsView::scheduleRebuild() {
    rebuildSoon_.request();
}

// Pointers to widgets inside the old body are invalid after this. Their connections go with them,
// because each uses a widget of the body as its context object.
void BackpackSettingsView::rebuild() {
    // Null on the first run, where delete does nothing. Later, deleting the widget also takes it
    // out of the layout of cards_.
    delete body_;
    body_ = new QWidget(cards_);
    QVBoxLayout* layout = bareLayout<QVBoxLayout>(body_, 18);
    layout->addWidget(whenToAct());
    layout->addWidget(whatItMayDo());
    layout->addWidget(whichAppsFirst());
    layout->addWidget(exceptions());
    cards_->layout()->addWidget(body_);
    // On a rebuild the parent is already visible, and a child created under a visible parent
    // starts out hidden.
    body_->show();
}

// Builds the caption, the value and the slider for one basis from the draft. `enabled` affects
// only the slider; the stored threshold is shown either way.
QWidget* BackpackSettingsView::thresholdBlock(BackpackBasis basis, bool enabled) {
    const bool temperature = basis == BackpackBasis::temperature;
    const ThresholdSlider range = temperature ? kTemperatureSlider : kWorkloadSlider;
    const double value = thresholdValue(draft_, basis);
    auto* block = new QWidget;
    QVBoxLayout* layout = bareLayout<QVBoxLayout>(block, 4);
    auto* line = bareLayout<QHBoxLayout>(0);
    line->addWidget(textLabel(uiString(temperature ? uiKey("Temperature") : uiKey("Workload")), 11, 500, palette::cream));
    line->addStretch();
    QLabel* shown = textLabel(QString::fromStdString(thresholdText(value, basis)), 12, 600, palette::amber);
    shown->setFont(uiFont(FontDesign::monospacedDigits, 12, 600));
    shown->setObjectName(temperature ? QStringLiteral("temperatureValue") : QStringLiteral("workloadValue"));
    line->addWidget(shown);
    layout->addLayout(line);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(temperature ? QStringLiteral("temperatureSlider") : QStringLiteral("workloadSlider"));
    slider->setRange(range.minimum, range.maximum);
    slider->setSingleStep(1);
    slider->setPageStep(1);
    // The slider works in whole steps while the threshold is a double. A stored 71.5 puts the
    // handle at 72, if the range reaches that far, but the label is made from 71.5 and the draft
    // keeps it until the user moves the slider.
    slider->setValue(static_cast<int>(std::lround(value)));
    slider->setEnabled(enabled);
    slider->setStyleSheet(QStringLiteral("QSlider::sub-page:horizontal { background: %1; }")
                              .arg(toQColor(palette::amber).name()));
    // Only a user's move writes the copy: setValue above clamps a stored
    // value outside the range without reporting it.
    QObject::connect(slider, &QSlider::actionTriggered, slider, [this, slider, basis, shown](int) {
        // actionTriggered is emitted after the slider position has moved but before value()
        // follows, so reading value() at once would give the old number. The zero timer reads it
        // after the current event. With the slider as context, the call is dropped if a rebuild
        // deletes the slider first, which also protects `shown`, a member of the same body.
        QTimer::singleShot(0, slider, [this, slider, basis, shown] {
            setThreshold(draft_, basis, slider->value());
            shown->setText(QString::fromStdString(thresholdText(slider->value(), basis)));
            scheduleRebuild();
        });
    });
    layout->addWidget(slider);
    return block;
}

QWidget* BackpackSettingsView::whenToAct() {
    return sheetCard(uiKey("When to act"), 12, [this](QVBoxLayout& layout) {
        LiquidSegmentedControl<BackpackBasis> basis(allCases<BackpackBasis>(),
                                                    [](const BackpackBasis& value) { return titleKey(value); }, false);
        // The value is set before the handler is attached, so the initial selection cannot come
        // back as a user's choice. Only the control's widget goes into the layout; the typed
        // object around it is local to this lambda.
        basis.setValue(draft_.basis);
        basis.onChosen([this](const BackpackBasis& value) { edit([value](BackpackSettings& d) { d.basis = value; }); });
        basis.widget()->setMaximumWidth(260);
        layout.addWidget(basis.widget());
        // Only the slider of the chosen basis is built. Choosing a basis writes nothing but
        // d.basis, so the threshold of the other one stays in the draft and is shown again on
        // switching back.
        if (draft_.basis == BackpackBasis::workload) {
            layout.addWidget(textLabel(uiString(uiKey("System-wide CPU busy, including hidden system work. A Mac in a bag usually fails to cool because one or two apps keep every core warm.")),
                                       10, 400, palette::slate, true));
            layout.addWidget(thresholdBlock(BackpackBasis::workload, true));
        } else {
            const BackpackStatus& status = backpack_.backpackStatus().value();
            layout.addWidget(textLabel(uiString(temperatureStatusText(status)), 10, 400, palette::slate, true));
            // The temperature basis can be chosen without a sensor reading; just its slider is
            // disabled then. When a reading arrives, the status subscription causes a rebuild that
            // enables it.
            layout.addWidget(thresholdBlock(BackpackBasis::temperature, hasTemperatureReading(status)));
        }
        auto* presets = bareLayout<QHBoxLayout>(8);
        presets->addWidget(textLabel(uiString(uiKey("Preset")), 10, 400, palette::slate));
        for (const BackpackIntensity intensity : allCases<BackpackIntensity>()) {
            auto* chip = new ChoiceChip(uiString(titleKey(intensity)), intensity == draft_.intensity);
            chip->setToolTip(uiString(detailKey(intensity)));
            // The intensity is captured by value because the loop variable is gone by the time of
            // the click.
            QObject::connect(chip, &QAbstractButton::clicked, chip, [this, intensity] {
                edit([intensity](BackpackSettings& d) { choosePreset(d, intensity); });
            });
            presets->addWidget(chip);
        }
        presets->addStretch();
        // Decided anew at each rebuild, which is one reason why a slider move asks for a rebuild
        // too: the link can come or go with the thresholds in the draft.
        if (usePresetShown(draft_)) {
            QPushButton* usePreset = sheetLinkButton(uiString(uiKey("Use preset")), palette::amber);
            QObject::connect(usePreset, &QPushButton::clicked, usePreset,
                             [this] { edit([](BackpackSettings& d) { clearCustomThresholds(d); }); });
            presets->addWidget(usePreset);
        }
        layout.addLayout(presets);
    });
}

QWidget* BackpackSettingsView::whatItMayDo() {
    return sheetCard(uiKey("What it may do"), 10, [this](QVBoxLayout& layout) {
        // Turns a pointer to a bool member into a toggle handler. With
        // &BackpackSettings::freezeApps, switching the toggle on leads to an edit that sets
        // d.freezeApps to true. The inner lambda copies `field`, because `flag` and its parameter
        // are gone when the toggle is used.
        const auto flag = [this](bool BackpackSettings::*field) {
            return [this, field](bool wanted) { edit([field, wanted](BackpackSettings& d) { d.*field = wanted; }); };
        };
        layout.addWidget(sheetToggleRow(uiKey("Lower scheduler priority"),
                                   uiKey("Slows the app without pausing it. Reversible and safe."),
                                   draft_.lowerPriority, flag(&BackpackSettings::lowerPriority)));
        layout.addWidget(sheetToggleRow(uiKey("Pause apps (experimental)"),
                                   uiKey("Freezes the chosen apps. A large app can take seconds to wake and may hold a lock while it restarts. Start with lower priority only."),
                                   draft_.freezeApps, flag(&BackpackSettings::freezeApps)));
        // Switching "Pause apps" off hides this row but does not reset its field. If
        // allowLargeAppFreeze is true, it remains true in the draft while freezeApps is false, and
        // the row comes back switched on when pausing is enabled again.
        if (draft_.freezeApps) {
            layout.addWidget(sheetToggleRow(uiKey("Allow pausing apps over 1 GB"),
                                       uiKey("Off by default. Large apps such as Notion or ChatGPT are the ones that take seconds to wake and can hold a lock while restarting."),
                                       draft_.allowLargeAppFreeze, flag(&BackpackSettings::allowLargeAppFreeze)));
            layout.addWidget(textLabel(uiString(uiKey("Only ordinary foreground apps are paused. Input methods, menu-bar agents, terminals, IDEs, Orca, Vadero and agent harnesses are always protected.")),
                                       9, 400, palette::orange, true));
        }
        layout.addWidget(sheetToggleRow(uiKey("Restore sleep"),
                                   uiKey("At critical heat, ends the keep-awake session so the Mac can cool. Recommended."),
                                   draft_.restoreSleep, flag(&BackpackSettings::restoreSleep)));
        layout.addWidget(divider());
        layout.addWidget(sheetToggleRow(uiKey("Only while the lid is closed"),
                                   uiKey("Uses the Hall sensor (AppleClamshellState). Opening the lid immediately thaws anything this mode paused."),
                                   draft_.onlyWhenLidClosed, flag(&BackpackSettings::onlyWhenLidClosed)));
        // The detail text is built from the draft's cooldown length, which this card shows but
        // offers no control to change.
        layout.addWidget(sheetToggleRow(uiKey("Leave apps alone after I unfreeze"),
                                   cooldownDetail(draft_.manualThawCooldownSeconds), draft_.respectManualThaw,
                                   flag(&BackpackSettings::respectManualThaw)));
    });
}

QWidget* BackpackSettingsView::whichAppsFirst() {
    return sheetCard(uiKey("Which apps first"), 10, [this](QVBoxLayout& layout) {
        LiquidSegmentedControl<BackpackFreezeOrder> order(
            allCases<BackpackFreezeOrder>(), [](const BackpackFreezeOrder& value) { return titleKey(value); }, true);
        // Set before onChosen(), so that showing the draft's order does not count as a choice.
        order.setValue(draft_.freezeOrder);
        order.onChosen([this](const BackpackFreezeOrder& value) {
            edit([value](BackpackSettings& d) { d.freezeOrder = value; });
        });
        layout.addWidget(order.widget());
        layout.addWidget(textLabel(uiString(detailKey(draft_.freezeOrder)), 10, 400, palette::slate, true));
        // Leaves only the lambda: sheetCard() still returns the card with the control and its
        // description. The user's list is not cleared by choosing another order, merely not shown.
        if (draft_.freezeOrder != BackpackFreezeOrder::myList) return;
        auto* list = new QVBoxLayout;
        list->setContentsMargins(4, 0, 0, 0);
        list->setSpacing(6);
        // The rows are computed for this pass only. `entry` refers into a temporary vector that
        // lives until the loop ends, so nothing that runs on a click may hold on to it.
        for (const MyListRow& entry :
             myListRows(draft_, [this](const std::string& id) { return displayName(id); })) {
            auto* line = bareLayout<QHBoxLayout>(8);
            QLabel* position = textLabel(QString::fromStdString(entry.position), 10, 600, palette::slate);
            position->setFont(uiFont(FontDesign::monospacedDigits, 10, 600));
            position->setFixedWidth(18);
            position->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            line->addWidget(position);
            line->addWidget(textLabel(QString::fromStdString(entry.label), 10, 400, palette::cream));
            line->addStretch();
            // Capturing by reference is fine here because `arrow` is called only within this
            // iteration. The click handler inside it outlives the iteration and therefore captures
            // `change` by value.
            const auto arrow = [&](std::string_view symbol, bool enabled, std::function<void(BackpackSettings&)> change) {
                QPushButton* button = sheetLinkButton(QString(), palette::slate, symbol);
                // The button shows just a symbol, so its accessible name combines the symbol's
                // name with the bundle identifier, which tells the same arrow in different rows
                // apart. The length is passed because a string_view need not end in a null
                // character.
                button->setAccessibleName(QString::fromUtf8(symbol.data(), static_cast<int>(symbol.size())) +
                                          QStringLiteral(" ") + QString::fromStdString(entry.bundleId));
                button->setEnabled(enabled);
                QObject::connect(button, &QPushButton::clicked, button, [this, change] { edit(change); });
                line->addWidget(button);
            };
            // A copy for the three handlers below, which run after `entry` is gone. They find the
            // app by identifier rather than by row number.
            const std::string id = entry.bundleId;
            // The last argument is the direction: -1 for up and +1 for down. The qualified name
            // keeps std::move out of the lookup, which the std::string argument would otherwise
            // bring in.
            arrow(symbolName("arrow.up"), entry.upEnabled, [id](BackpackSettings& d) { qvn::move(d, id, -1); });
            arrow(symbolName("arrow.down"), entry.downEnabled, [id](BackpackSettings& d) { qvn::move(d, id, +1); });
            arrow(symbolName("xmark"), true, [id](BackpackSettings& d) { removeFromMyList(d, id); });
            list->addLayout(line);
        }
        QPushButton* add = sheetLinkButton(uiString(uiKey("Add to my list")), palette::amber, symbolName("plus"));
        QObject::connect(add, &QPushButton::clicked, add, [this] { openPicker(PickerTarget::custom); });
        list->addWidget(add, 0, Qt::AlignLeft);
        layout.addLayout(list);
    });
}

QWidget* BackpackSettingsView::exceptions() {
    return sheetCard(uiKey("Exceptions"), 12, [this](QVBoxLayout& layout) {
        layout.addWidget(textLabel(uiString(uiKey("Whitelist apps are never slowed or paused. Blacklist apps are paused first. macOS system services are always protected and cannot be added.")),
                                   10, 400, palette::slate, true));
        layout.addWidget(exceptionList(uiKey("Never touch"), PickerTarget::whitelist));
        layout.addWidget(divider());
        layout.addWidget(exceptionList(uiKey("Pause first"), PickerTarget::blacklist));
    });
}

// Serves both exception lists; `target` selects the list to show, to remove from and to add to, so
// the three always agree.
QWidget* BackpackSettingsView::exceptionList(const UIText& title, PickerTarget target) {
    auto* block = new QWidget;
    QVBoxLayout* layout = bareLayout<QVBoxLayout>(block, 6);
    layout->addWidget(textLabel(uiString(title), 11, 500, palette::cream));
    // A reference into draft_, used only while the block is being built. The handlers capture
    // `target` instead and look up the list when they run.
    const std::vector<std::string>& values = listFor(draft_, target);
    if (values.empty()) {
        layout->addWidget(textLabel(uiString(uiKey("None")), 10, 400, palette::slate));
    } else {
        // The chips display names but report identifiers, so two apps with the same name are still
        // removed separately.
        layout->addWidget(new FlowChips(
            values, [this](const std::string& id) { return displayName(id); },
            [this, target](const std::string& id) {
                edit([target, id](BackpackSettings& d) { removeFrom(d, target, id); });
            }));
    }
    QPushButton* add = sheetLinkButton(uiString(uiKey("Add app")), palette::amber, symbolName("plus"));
    // Both lists have a button with the same visible text. Adding the title tells them apart, in
    // untranslated form "Add app Never touch" and "Add app Pause first".
    add->setAccessibleName(uiString(uiKey("Add app")) + QStringLiteral(" ") + uiString(title));
    QObject::connect(add, &QPushButton::clicked, add, [this, target] { openPicker(target); });
    layout->addWidget(add, 0, Qt::AlignLeft);
    return block;
}

void BackpackSettingsView::openPicker(PickerTarget target) {
    // One picker at a time, whichever list it was opened for. The QPointer becomes null by itself
    // once the dialog is destroyed.
    if (picker_) return;
    const std::vector<std::string>& list = listFor(draft_, target);
    // The picker gets copies of the running apps and of the chosen list as they are now, and does
    // not follow later changes. Its parent is the window rather than body_, so a rebuild behind it
    // does not destroy it.
    picker_ = new AppPickerView(workload_.runningApps().value(), std::set<std::string>(list.begin(), list.end()),
                                [this, target](const std::string& id) {
                                    // Capturing by reference works because edit() applies the
                                    // change before it returns. The identifier comes from the
                                    // picker's own row, so it is used before the picker is closed.
                                    edit([&](BackpackSettings& d) { add(d, id, target); });
                                    // One pick closes the picker, so the marks in its rows never
                                    // need updating.
                                    if (picker_) picker_->accept();
                                },
                                window());
    // A sheet of the sheet: it takes the sheet's title, the app's name.
    picker_->setWindowTitle(window()->windowTitle());
    // Needed for the guard at the top: without deletion on closing, picker_ would stay set and no
    // picker could be opened again.
    picker_->setAttribute(Qt::WA_DeleteOnClose);
    openWithFocusOn(*picker_, *picker_);
}

// The name is looked up among the running apps and in the workload memory. Both are subscribed to
// in the constructor, so a change in either renews the names on the cards.
std::string BackpackSettingsView::displayName(const std::string& bundleId) const {
    // The qualification is required: inside the class the plain name finds this one-argument
    // member, which hides the free function.
    return qvn::displayName(bundleId, workload_.runningApps().value(), workload_.memory().value());
}

} // namespace qvn
