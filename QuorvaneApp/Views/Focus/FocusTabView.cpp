/*
 * Builds the Focus tab from kit widgets and keeps them in step with the published state. The
 * constructor makes the permanent widgets, subscribes to four published fields and then fills
 * everything through refresh(). A later publication goes by way of scheduleRefresh() to refresh(),
 * which updates banners, rows, challenge and grace in place and rebuilds the session and vault
 * cards when what they show has changed. Input runs the other way: a click or edit calls a
 * FocusTab action on focus_, and refresh() shows the result once it is published. view_ holds what
 * belongs to the tab alone, such as the search query and the pending vault request.
 */
#include "QuorvaneApp/Views/Focus/FocusTabView.hpp"

#include "QuorvaneApp/Views/Kit/Fonts.hpp"
#include "QuorvaneApp/State/FocusControl.hpp"
#include "QuorvaneApp/State/SymbolName.hpp"
#include "QuorvaneApp/State/WorkloadControl.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"
#include "QuorvaneApp/Views/Focus/FocusAppListModel.hpp"
#include "QuorvaneApp/Views/Focus/FocusRowDelegate.hpp"
#include "QuorvaneApp/Views/Kit/BannerView.hpp"
#include "QuorvaneApp/Views/Kit/Card.hpp"
#include "QuorvaneApp/Views/Kit/GlassField.hpp"
#include "QuorvaneApp/Views/Kit/KitButton.hpp"
#include "QuorvaneApp/Views/Kit/KitPieces.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"
#include "QuorvaneApp/Views/Kit/LiquidSegmentedControl.hpp"
#include "QuorvaneApp/Views/Kit/SectionTitle.hpp"
#include "QuorvaneApp/Views/Kit/StatusDot.hpp"

#include <QBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>

#include <chrono>

namespace qvn {
namespace {

// Constructing the layout with its owner installs it there, so an owner must not already have one.
// The margin is the same on all four sides; table() replaces it with its own afterwards.
QVBoxLayout* tabStack(QWidget* owner, int spacing, int margin = 0) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
    return layout;
}

// Made without a parent: the caller has to add it to another layout or set it on a widget, which
// then owns it.
QHBoxLayout* tabLine(int spacing) {
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

Card* tabCard(QWidget* content) {
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return new Card(content);
}

// The button is also the context of its own connection, so the callback goes away with the button.
// Callbacks here capture the view, which works because the buttons are its descendants.
KitButton* tabButton(ButtonRole role, const UIText& label, std::function<void()> clicked) {
    auto* made = new KitButton(role, uiString(label));
    QObject::connect(made, &QAbstractButton::clicked, made, std::move(clicked));
    return made;
}

// A painted box: a fill, an optional outline and top rule.
class TablePanel final : public QWidget {
public:
    // The flag picks between two looks: outlined draws a border all round, otherwise there is no
    // pen and paintEvent adds a one pixel rule along the top.
    TablePanel(Srgb fill, double radius, bool outlined) : fill_(fill), radius_(radius), outlined_(outlined) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A one pixel pen is centred on the path, so the shape is inset by half a pixel to keep
        // the stroke inside the widget. At a width of 100 the path runs from 0.5 to 99.5 and the
        // stroke covers 0 to 100.
        const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(outlined_ ? QPen(toQColor(palette::border), 1) : QPen(Qt::NoPen));
        painter.setBrush(toQColor(fill_));
        painter.drawRoundedRect(shape, radius_, radius_);
        if (!outlined_) painter.fillRect(QRectF(0, 0, width(), 1), toQColor(palette::border));
    }

private:
    Srgb fill_;
    double radius_;
    bool outlined_;
};

// One click anywhere on the watched widget runs the action.
class BannerClick final : public QObject {
public:
    // Parented to the watched widget, so it lives exactly as long and the creator need not keep
    // the pointer.
    BannerClick(QWidget* watched, std::function<void()> action) : QObject(watched), action_(std::move(action)) {
        watched->installEventFilter(this);
        watched->setCursor(Qt::PointingHandCursor);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // The press is swallowed and the action waits for the release. Presses and releases of
        // other buttons are swallowed too but run nothing, while other event types pass through to
        // the widget.
        if (event->type() == QEvent::MouseButtonPress) return true;
        if (event->type() != QEvent::MouseButtonRelease) return false;
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) action_();
        return true;
    }

private:
    std::function<void()> action_;
};

// The grace stepper, its value shown as "<n> min".
class GraceStepper final : public QSpinBox {
public:
    GraceStepper() {
        setRange(static_cast<int>(FocusTab::kGraceMinutesLow), static_cast<int>(FocusTab::kGraceMinutesHigh));
        // Without this, valueChanged would fire on each keystroke: typing 15 would first report 1
        // and send that to setGraceMinutes.
        setKeyboardTracking(false);
        setFont(uiFont(FontDesign::rounded, 11, 500));
    }

protected:
    QString textFromValue(int value) const override { return uiString(FocusTabModel::graceLabel(value)); }
    // Keeps just the digits, so the unit in the shown text does not matter: "15 min" gives 15.
    // Text without digits, or with too many for an int, gives 0, which the spin box then bounds to
    // its range.
    int valueFromText(const QString& text) const override {
        QString digits;
        for (const QChar c : text) {
            if (c.isDigit()) digits += c;
        }
        return digits.toInt();
    }
    // The stock validator expects a bare number and would reject the unit that textFromValue adds,
    // so everything is accepted here and valueFromText sorts it out.
    QValidator::State validate(QString&, int&) const override { return QValidator::Acceptable; }
};

// With no text the banner is hidden and keeps its last message, which is replaced before it can
// matter again.
void showTabBanner(BannerView& banner, const std::optional<std::string>& text, Tone tone) {
    banner.setVisible(text.has_value());
    if (text) banner.setMessage(QString::fromStdString(*text), tone);
}

} // namespace

// Order matters here: refresh() dereferences the banners, labels, list and both challenge
// controls, so the subscriptions and the first refresh come after all of them exist. The footer is
// added to the outer layout, outside the scroll area, and so does not scroll with the column.
FocusTabView::FocusTabView(FocusControl& focus, WorkloadControl& workload, QWidget* parent)
    : QWidget(parent), focus_(focus), workload_(workload) {
    QVBoxLayout* outer = tabStack(this, 0);
    auto* scroll = new QScrollArea;
    verticalScrollLook(*scroll);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    column_ = tabStack(content, 14, 20);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    outer->addWidget(footer());

    warning_ = new BannerView(QString(), Tone::warning);
    error_ = new BannerView(QString(), Tone::error);
    new BannerClick(error_, [this] { FocusTab::clearError(focus_); });
    column_->addWidget(warning_);
    column_->addWidget(error_);
    sessionContent_ = new QWidget;
    tabStack(sessionContent_, 10);
    column_->addWidget(tabCard(sessionContent_));
    column_->addWidget(textLabel(uiString(FocusTabModel::explanation()), 9, 400, palette::slate, true));
    auto* apps = new QWidget;
    QVBoxLayout* appsLayout = tabStack(apps, 10);
    appsLayout->addWidget(searchLine());
    // The text is set once, with the argument for an empty app list, and the result is
    // dereferenced unchecked, so scanningLine(true) must yield a line. Afterwards refreshRows()
    // just shows or hides the label.
    scanning_ = textLabel(uiString(*FocusTabModel::scanningLine(true)), 11, 400, palette::slate);
    scanning_->setAlignment(Qt::AlignCenter);
    scanning_->setContentsMargins(0, 12, 0, 12);
    appsLayout->addWidget(scanning_);
    appsLayout->addWidget(table());
    column_->addWidget(apps);
    // A permanent holder that keeps the vault card's place between the apps and the challenge card
    // while the card itself is deleted and made anew.
    vaultSlot_ = new QWidget;
    tabStack(vaultSlot_, 0);
    column_->addWidget(vaultSlot_);
    column_->addWidget(challengeCard());
    column_->addStretch();

    // The published value is ignored because refresh() reads the current ones itself; the generic
    // parameter lets one lambda serve four fields of different types.
    const auto later = [this](const auto&) { scheduleRefresh(); };
    subscriptions_.push_back(focus_.focusState().subscribe(later));
    subscriptions_.push_back(focus_.installedFocusApps().subscribe(later));
    subscriptions_.push_back(focus_.focusVaultEligibility().subscribe(later));
    subscriptions_.push_back(workload_.runningApps().subscribe(later));
    // Called directly rather than scheduled, so the tab is already filled when the constructor
    // returns.
    refresh();
}

// Defined here, where LiquidSegmentedControl is a complete type, because the header just declares
// it and challenge_ has to delete one. Members are destroyed in reverse order of declaration, so
// the subscriptions and the tick end before the other members, and the child widgets go last with
// the QWidget base.
FocusTabView::~FocusTabView() = default;

QWidget* FocusTabView::searchLine() {
    auto* widget = new QWidget;
    QHBoxLayout* layout = tabLine(10);
    widget->setLayout(layout);
    search_ = new QLineEdit;
    search_->setPlaceholderText(uiString(FocusTabModel::searchPlaceholder()));
    // The query is the tab's own state and affects the rows alone, so typing skips
    // scheduleRefresh() and filters at once.
    QObject::connect(search_, &QLineEdit::textChanged, search_, [this](const QString& text) {
        view_.query = text.toStdString();
        refreshRows();
    });
    layout->addWidget(new GlassField(search_, 9), 1);
    auto* rescan = tabButton(ButtonRole::secondary, verbatim(""), [this] { FocusTab::rescan(focus_, workload_); });
    const QString rescanLabel = uiString(FocusTabModel::rescanLabel());
    rescan->setToolTip(rescanLabel);
    rescan->setAccessibleName(rescanLabel);
    auto* symbol = new QHBoxLayout(rescan);
    symbol->setContentsMargins(12, 0, 12, 0);
    symbol->addWidget(symbolLabel(symbolName("arrow.clockwise"), 12, palette::cream), 0, Qt::AlignCenter);
    layout->addWidget(rescan);
    return widget;
}

// The rows are painted by the delegate, not laid out by Qt, so the header lines up with them by
// sharing the delegate's constants: 56 pixels for the status and 200 for the mode, with the name
// column taking the rest. headerTitles() must hold at least three titles.
QWidget* FocusTabView::table() {
    auto* panel = new TablePanel(palette::panel, 12, true);
    // As high as its lines: a taller tab gives its room to the space below.
    panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    QVBoxLayout* layout = tabStack(panel, 0);
    layout->setContentsMargins(12, 0, 12, 0);
    QHBoxLayout* header = tabLine(8);
    header->setContentsMargins(0, 6, 0, 6);
    const std::vector<UIText> titles = FocusTabModel::headerTitles();
    header->addWidget(textLabel(uiString(titles[0]), 10, 600, palette::slate), 1);
    QLabel* status = textLabel(uiString(titles[1]), 10, 600, palette::slate);
    status->setFixedWidth(FocusRowDelegate::kStatusWidth);
    status->setAlignment(Qt::AlignCenter);
    header->addWidget(status);
    QLabel* mode = textLabel(uiString(titles[2]), 10, 600, palette::slate);
    mode->setFixedWidth(FocusRowDelegate::kModeWidth);
    mode->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    header->addWidget(mode);
    layout->addLayout(header);
    noMatch_ = textLabel(uiString(*FocusTabModel::noMatchLine(true, false)), 12, 400, palette::slate);
    noMatch_->setAlignment(Qt::AlignCenter);
    noMatch_->setContentsMargins(0, 18, 0, 18);
    layout->addWidget(noMatch_);

    list_ = new QListView;
    list_->setFrameShape(QFrame::NoFrame);
    // The list does not scroll by itself: refreshRows() makes it as high as its rows, and the
    // tab's scroll area moves it along with everything else.
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the view measure one row and apply that to the rest, which holds as long as every row
    // has the same height.
    list_->setUniformItemSizes(true);
    // Selection and editors are off because a click on a mode segment reaches the delegate's
    // editorEvent without either.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setMouseTracking(true);
    list_->viewport()->setAutoFillBackground(false);
    list_->setAutoFillBackground(false);
    // setModel and setItemDelegate do not take ownership, so both objects are parented to the list
    // to be deleted with it.
    listModel_ = new FocusAppListModel(list_);
    delegate_ = new FocusRowDelegate([this](const FocusTab::AppRow& row, FocusAppMode mode) { chooseMode(row, mode); },
                                     list_);
    list_->setModel(listModel_);
    list_->setItemDelegate(delegate_);
    layout->addWidget(list_);
    return panel;
}

QWidget* FocusTabView::challengeCard() {
    auto* content = new QWidget;
    QVBoxLayout* layout = tabStack(content, 10);
    layout->addWidget(new SectionTitle(FocusTabModel::challengeCardTitle()));
    QHBoxLayout* challengeLine = tabLine(10);
    challengeLine->addWidget(textLabel(uiString(FocusTabModel::challengeLabel()), 11, 400, palette::slate));
    challenge_ = std::make_unique<LiquidSegmentedControl<FocusChallenge>>(
        FocusTabModel::challengeOptions(), &FocusTabModel::challengeCaption, true);
    challenge_->widget()->setMaximumWidth(260);
    challenge_->onChosen([this](const FocusChallenge& chosen) { FocusTab::setChallenge(focus_, chosen); });
    challengeLine->addWidget(challenge_->widget(), 1);
    challengeLine->addStretch();
    layout->addLayout(challengeLine);
    QHBoxLayout* graceLine = tabLine(10);
    graceLine->addWidget(textLabel(uiString(FocusTabModel::graceRowLabel()), 11, 400, palette::slate));
    grace_ = new GraceStepper;
    // This fires for a value set by code as well as for one chosen by the user, which is why
    // refresh() blocks the signal while it writes.
    QObject::connect(grace_, &QSpinBox::valueChanged, grace_,
                     [this](int minutes) { FocusTab::setGraceMinutes(focus_, minutes); });
    graceLine->addWidget(grace_);
    graceLine->addStretch();
    layout->addLayout(graceLine);
    layout->addWidget(textLabel(uiString(FocusTabModel::graceFootnote()), 9, 400, palette::slate, true));
    return tabCard(content);
}

QWidget* FocusTabView::footer() {
    // With no outline and no radius the panel is a flat bar with a rule along its top edge,
    // dividing it from the scrolled content.
    auto* bar = new TablePanel(palette::surface, 0, false);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(20, 10, 20, 10);
    layout->setSpacing(8);
    layout->addWidget(symbolLabel(symbolName("info.circle"), 11, palette::slate), 0, Qt::AlignTop);
    layout->addWidget(textLabel(uiString(FocusTabModel::footer()), 10, 400, palette::slate, true), 1);
    return bar;
}

// Deferring also matters for lifetime: a refresh may delete preset, stop and restore buttons, and
// if a field were published from inside a button's click, refreshing on the spot would delete that
// button while it is still handling the click.
void FocusTabView::scheduleRefresh() {
    refreshSoon_.request();
}

void FocusTabView::refresh() {
    const FocusTabModel model(focus_.focusState().value());
    showTabBanner(*warning_, model.warningBanner(), Tone::warning);
    showTabBanner(*error_, model.errorBanner(), Tone::error);
    redrawSessionCard();
    refreshRows();
    rebuildVaultCard();
    challenge_->setValue(model.focus().challenge);
    // Silences the spin box until the end of the method. Otherwise writing the model's value would
    // call setGraceMinutes, and a value outside the stepper's range would be bounded and sent back
    // as if the user had chosen it.
    const QSignalBlocker quiet(grace_);
    grace_->setValue(static_cast<int>(model.graceMinutes()));
}

// Computes the whole row list afresh from the current fields and the query, and leaves it to the
// list model to work out what changed. Called by refresh() and for each edit of the search text.
void FocusTabView::refreshRows() {
    const FocusSnapshot& snapshot = focus_.focusState().value();
    const std::vector<InstalledApp>& installed = focus_.installedFocusApps().value();
    // The app's own bundle identifier goes in as well, or nullopt when there is no main bundle.
    std::vector<FocusTab::AppRow> rows = FocusTab::rows(
        {snapshot, installed, workload_.runningApps().value(), focus_.focusVaultEligibility().value(),
         FocusTab::eligibilityOf(focus_.focus().vault),
         focus_.context().mainBundle() ? std::optional(focus_.context().mainBundle()->identifier()) : std::nullopt,
         view_.query});
    scanning_->setVisible(FocusTabModel::scanningLine(installed.empty()).has_value());
    // Takes both flags, so that an empty result can be told apart from an app list that is itself
    // still empty. It has to read rows before the next line moves them away.
    noMatch_->setVisible(FocusTabModel::noMatchLine(rows.empty(), installed.empty()).has_value());
    listModel_->update(std::move(rows), FocusTabModel(snapshot));
    // Ten rows give 390 pixels; no rows give a height of zero, leaving the header and the line
    // above.
    list_->setFixedHeight(listModel_->rowCount() * FocusRowDelegate::kRowHeight);
}

// Draws the card again for this moment: only the time when the card is
// otherwise the same, else its whole content. Only a running session's card
// follows the clock, so the card is drawn every second only while one runs.
void FocusTabView::redrawSessionCard() {
    // Counts each call, including those that change just the time or nothing at all.
    ++sessionRedraws_;
    const FocusSessionCard card = FocusTabModel(focus_.focusState().value()).sessionCard(focus_.focus().now());
    followClock(card.running);
    // remaining_ is set while the built card is that of a running session, so this shortcut cannot
    // apply to an idle card or before the first build.
    if (builtCard_ && remaining_) {
        // Copies the new card and gives it the old remaining text, so the comparison covers every
        // other field. If they match, the time is the sole difference and the existing widgets,
        // the stop button included, can stay.
        FocusSessionCard timeless = card;
        timeless.remaining = builtCard_->remaining;
        if (timeless == *builtCard_) {
            remaining_->setText(QString::fromStdString(card.remaining));
            builtCard_ = card;
            return;
        }
    }
    // An empty builtCard_ compares unequal to any card, so the first call builds.
    if (builtCard_ != card) buildSessionCard(card);
}

// Called on each redraw, so both branches must bear repetition: stopping may find no timer
// running, and an active timer is left alone. Replacing it each time would restart the second and
// swap the timer out from within its own callback.
void FocusTabView::followClock(bool running) {
    if (!running) {
        sessionTick_.stop();
    } else if (!sessionTick_.isActive()) {
        sessionTick_ = RepeatingTimer(focus_.context().executor(), std::chrono::seconds(1), [this] { redrawSessionCard(); });
    }
}

void FocusTabView::buildSessionCard(const FocusSessionCard& card) {
    builtCard_ = card;
    // Cleared before the label it points to is deleted below, since redrawSessionCard() uses it to
    // decide whether the time can be written in place.
    remaining_ = nullptr;
    auto* layout = static_cast<QVBoxLayout*>(sessionContent_->layout());
    // takeAt hands over the item, and deleting an item does not delete its widget, so both are
    // deleted. Just one level of nested layouts is emptied, which suits the header and preset
    // lines built here; a deeper nesting would leave its widgets behind.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QLayout* nested = item->layout()) {
            while (QLayoutItem* inner = nested->takeAt(0)) {
                delete inner->widget();
                delete inner;
            }
        }
        delete item->widget();
        delete item;
    }
    QHBoxLayout* header = tabLine(8);
    header->addWidget(new SectionTitle(FocusTabModel::sessionTitle()));
    header->addStretch();
    header->addWidget(new StatusDot(card.active), 0, Qt::AlignVCenter);
    header->addWidget(textLabel(QString::fromStdString(card.statusTitle), 11, 600,
                                card.active ? palette::teal : palette::slate));
    layout->addLayout(header);
    if (card.running) {
        remaining_ = textLabel(QString::fromStdString(card.remaining), 22, 600, palette::cream);
        // Digits of equal width keep the time from shifting sideways as it counts.
        remaining_->setFont(uiFont(FontDesign::monospacedDigits, 22, 600));
        layout->addWidget(remaining_);
        layout->addWidget(textLabel(uiString(card.counts), 10, 400, palette::slate, true));
        KitButton* stop = tabButton(ButtonRole::secondary, FocusTabModel::stopLabel(), [this] { FocusTab::stopSession(focus_); });
        stop->setToolTip(uiString(FocusTabModel::stopTooltip()));
        layout->addWidget(stop, 0, Qt::AlignLeft);
        return;
    }
    if (card.sessionEnded) layout->addWidget(textLabel(uiString(FocusTabModel::endedNotice()), 10, 500, palette::orange));
    layout->addWidget(textLabel(uiString(FocusTabModel::idleHint()), 10, 400, palette::slate, true));
    if (card.nothingManaged) {
        layout->addWidget(textLabel(uiString(FocusTabModel::unmanagedHint()), 10, 500, palette::teal, true));
    }
    QHBoxLayout* presets = tabLine(8);
    // A preset without minutes becomes the primary button and starts a session that runs until
    // stopped; the others start one of their length. The minutes are captured by value because the
    // card belongs to the caller and may be gone by the time of the click.
    for (const FocusPreset& preset : card.presets) {
        const ButtonRole role = preset.minutes ? ButtonRole::secondary : ButtonRole::primary;
        presets->addWidget(tabButton(role, preset.title, [this, minutes = preset.minutes] {
            if (minutes) FocusTab::startSession(focus_, *minutes);
            else FocusTab::startUntilStopped(focus_);
        }));
    }
    presets->addStretch();
    layout->addLayout(presets);
}

void FocusTabView::rebuildVaultCard() {
    const FocusTabModel model(focus_.focusState().value());
    const auto vault = model.vaultCard();
    // An existing card stays as long as neither the entries nor the busy flag changed. Without a
    // card the method runs through each time, which costs little: there is nothing to delete and
    // the slot is hidden again.
    if (vaultCard_ && builtVault_ == model.focus().vaultEntries && builtBusy_ == model.focus().busy) return;
    // Deleting the widget also takes it out of the slot's layout.
    delete vaultCard_;
    vaultCard_ = nullptr;
    builtVault_ = model.focus().vaultEntries;
    builtBusy_ = model.focus().busy;
    vaultSlot_->setVisible(vault.has_value());
    if (!vault) return;
    auto* content = new QWidget;
    QVBoxLayout* layout = tabStack(content, 8);
    layout->addWidget(new SectionTitle(FocusTabModel::vaultTitle()));
    for (std::size_t i = 0; i < vault->entries.size(); ++i) {
        const FocusVaultLine& entry = vault->entries[i];
        QHBoxLayout* entryLine = tabLine(8);
        entryLine->addWidget(symbolLabel(symbolName("archivebox.fill"), 14, palette::amber));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(textLabel(QString::fromStdString(entry.name), 12, 500, palette::cream));
        QLabel* path = textLabel(QString::fromStdString(entry.originalPath), 9, 400, palette::slate);
        // Shortened in the middle to 360 pixels, measured in the label's own font, so that the
        // start of the path and the file name at its end stay readable.
        path->setText(path->fontMetrics().elidedText(path->text(), Qt::ElideMiddle, 360));
        texts->addWidget(path);
        entryLine->addLayout(texts, 1);
        // The button keeps its own copy of the VaultEntry at the same index, so vaultCard() must
        // list its lines in the order and number of vaultEntries.
        KitButton* restore = tabButton(ButtonRole::secondary, FocusTabModel::restoreLabel(),
                                    [this, entry = builtVault_[i]] { FocusTab::restore(focus_, entry); });
        restore->setEnabled(vault->restoreEnabled);
        entryLine->addWidget(restore);
        layout->addLayout(entryLine);
    }
    layout->addWidget(textLabel(uiString(FocusTabModel::vaultFootnote()), 9, 400, palette::slate, true));
    vaultCard_ = tabCard(content);
    vaultSlot_->layout()->addWidget(vaultCard_);
}

// Applies any mode but vault at once; vault is first recorded in view_ and then put to the user in
// a dialog.
void FocusTabView::chooseMode(const FocusTab::AppRow& row, FocusAppMode mode) {
    if (mode != FocusAppMode::vault) {
        FocusTab::setMode(focus_, row, mode);
        return;
    }
    // Has to come before the dialog, whose question, message and button text are all made from
    // view_.pendingVault.
    FocusTab::requestVault(view_, row);
    question_ = ConfirmDialog::open(*window(), uiString(FocusTabModel::vaultQuestion(view_.pendingVault)),
                                    uiString(FocusTabModel::vaultMessage(view_.pendingVault)),
                                    uiString(FocusTabModel::vaultConfirm(view_.pendingVault)),
                                    [this] { FocusTab::confirmVault(focus_, view_); });
    // Any way out other than accepting withdraws the pending request. The view is the connection's
    // context, so nothing is called once it is gone.
    QObject::connect(question_, &QDialog::finished, this, [this](int result) {
        if (result != QDialog::Accepted) FocusTab::dismissVault(view_);
    });
}

} // namespace qvn
