/*
 * Shows the machine's state as a scrolling column of cards and keeps it in line with the parts it
 * is given. Each subscribed field only asks for a refresh; refresh then collects all inputs into
 * one StatusView and compares it with shown_, the view on screen. Where a piece differs it is
 * changed in place if its structure still fits, and otherwise built anew and swapped in by
 * replace. The constructor must run buildPage before a refresh, since refresh reads shown_ and the
 * widgets made there. Buttons act on the parts, not on the page.
 */
#include "QuorvaneApp/Views/Status/StatusTab.hpp"

#include "QuorvaneApp/State/AgentLeases.hpp"
#include "QuorvaneApp/State/BackpackControl.hpp"
#include "QuorvaneApp/State/DashboardActivity.hpp"
#include "QuorvaneApp/State/SessionControl.hpp"
#include "QuorvaneApp/State/Status/StatusTabModel.hpp"
#include "QuorvaneApp/State/SymbolName.hpp"
#include "QuorvaneApp/State/WorkloadControl.hpp"
#include "QuorvaneApp/Views/Kit/Symbols.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"
#include "QuorvaneApp/Views/Dashboard/SheetPresenter.hpp"
#include "QuorvaneApp/Views/Kit/Card.hpp"
#include "QuorvaneApp/Views/Kit/ConfirmDialog.hpp"
#include "QuorvaneApp/Views/Kit/KitButton.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"
#include "QuorvaneApp/Views/Kit/KitPieces.hpp"
#include "QuorvaneApp/Views/Kit/KitText.hpp"
#include "QuorvaneApp/Views/Kit/MacMascotView.hpp"
#include "QuorvaneApp/Views/Kit/SectionTitle.hpp"
#include "QuorvaneApp/Views/Status/CoreGridView.hpp"
#include "QuorvaneApp/Views/Status/FreezeBadge.hpp"
#include "QVNCore/Async/Detached.hpp"
#include "platform/CoreGraphicsDisplay.hpp"

#include <QBoxLayout>
#include <QPainter>
#include <QTimer>

namespace qvn {
namespace {

constexpr int kMascotWidth = 440;
constexpr int kStageHeight = 180;

// The icon in its tint on a faint capsule with a border.
class Chip final : public QWidget {
public:
    explicit Chip(const StatusChip& chip) {
        setObjectName("statusChip");
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(8, 4, 8, 4);
        layout->setSpacing(4);
        auto* icon = new QLabel;
        icon->setPixmap(symbolPixmap(chip.icon, 9, toQColor(palette::slate), devicePixelRatioF()));
        layout->addWidget(icon);
        layout->addWidget(kitLabel(uiString(chip.text), FontDesign::rounded, 10, 500, palette::slate));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a point inwards on each side keeps the 1-point outline inside the widget, where it
        // would otherwise be cut off.
        const QRectF edge = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // A corner radius of half the height turns the rectangle into a capsule.
        const QPainterPath capsule = glassShape(edge, edge.height() / 2);
        painter.fillPath(capsule, toQColor(palette::white, 0.06));
        painter.setPen(QPen(toQColor(palette::border), 1));
        painter.drawPath(capsule);
    }
};

// The score out of 100 as a filled track.
class ScoreBar final : public QWidget {
public:
    ScoreBar(int score, Srgb colour) : score_(score), colour_(colour) {
        setFixedHeight(4);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // Shares its name with QWidget::show() and hides it for callers holding a ScoreBar. The height
    // is fixed and the width comes from the layout, so a repaint is enough.
    void show(int score, Srgb colour) {
        score_ = score;
        colour_ = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF track(rect());
        painter.fillPath(glassShape(track, track.height() / 2), toQColor(palette::white, 0.1));
        QRectF fill = track;
        // The score is clamped for drawing only: on a 200-point track, 25 fills 50 points, while
        // 130 fills all 200 and -5 none.
        fill.setWidth(track.width() * std::clamp(score_, 0, 100) / 100.0);
        painter.fillPath(glassShape(fill, track.height() / 2), toQColor(colour_));
    }

private:
    int score_;
    Srgb colour_;
};

QHBoxLayout* statusHBox(int spacing) {
    auto* layout = new QHBoxLayout;
    layout->setSpacing(spacing);
    return layout;
}

// The padding goes into the label's own margins, so one note can have more air than the layout's
// spacing gives without changing its neighbours.
QLabel* slateNote(const UIText& text, double points, int verticalPadding) {
    QLabel* label = kitLabel(uiString(text), FontDesign::rounded, points, 400, palette::slate, true);
    label->setContentsMargins(0, verticalPadding, 0, verticalPadding);
    return label;
}

KitButton* cheapButton(const UIText& title) {
    return new KitButton(ButtonRole::secondary, uiString(title), nullptr, true);
}

QWidget* leaseRow(const LeaseRow& lease) {
    auto* widget = new QWidget;
    widget->setObjectName("leaseRow");
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* icon = new QLabel;
    icon->setPixmap(symbolPixmap(lease.icon, 11, toQColor(lease.tint), icon->devicePixelRatioF()));
    // A fixed width lets the titles of all lease rows start at the same place, however wide each
    // symbol is.
    icon->setFixedWidth(16);
    icon->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    icon->setContentsMargins(0, 1, 0, 0);
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    auto* title = new ElidedLabel(QString::fromStdString(lease.title), FontDesign::rounded, 12, 500, palette::cream);
    title->setObjectName("leaseTitle");
    text->addWidget(title);
    QLabel* detail = kitLabel(QString::fromStdString(lease.detail), FontDesign::rounded, 10, 400, palette::slate, true);
    detail->setObjectName("leaseDetail");
    text->addWidget(detail);
    layout->addLayout(text, 1);
    // Gives the row one spoken name, such as "title, detail", on the container that holds both
    // labels.
    widget->setAccessibleName(QString::fromStdString(lease.title + ", " + lease.detail));
    return widget;
}

QWidget* sectionLabel(const UIText& text) {
    // Capitals are made from the text uiString returns, not from the source text, so they follow
    // the language shown.
    QLabel* label = kitLabel(uiString(text).toUpper(), FontDesign::rounded, 9, 600, palette::slate);
    QFont font = label->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    label->setFont(font);
    return label;
}

// Cards of this tab take the full width offered.
Card* wideCard(QWidget* content) {
    // The policy is set on the content before the card is made around it.
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return new Card(content);
}

QWidget* cardDivider() { return dividerLine({palette::border, 0.6}); }

} // namespace

// The energy card's content: the score, its label and bar and the four
// readings, each changed in place.
class StatusTab::EnergyPanel final : public QWidget {
public:
    // The metric titles are kept as the panel's fingerprint: show compares against them to decide
    // whether the labels built here still fit.
    explicit EnergyPanel(const EnergyView& energy) : titles_(titlesOf(energy)) {
        const StatusTexts& texts = statusTexts();
        QVBoxLayout* layout = bareLayout<QVBoxLayout>(this, 10);
        layout->addWidget(new SectionTitle(texts.energy));
        QHBoxLayout* scoreRow = statusHBox(10);
        score_ = kitLabel(QString::number(energy.score), FontDesign::monospacedDigits, 34, 600, energy.colour);
        score_->setObjectName("energyScore");
        scoreRow->addWidget(score_, 0, Qt::AlignBaseline);
        label_ = kitLabel(uiString(energy.label), FontDesign::rounded, 12, 500, palette::cream);
        label_->setObjectName("energyLabel");
        scoreRow->addWidget(label_, 0, Qt::AlignBaseline);
        scoreRow->addStretch();
        layout->addLayout(scoreRow);
        bar_ = new ScoreBar(energy.score, energy.colour);
        layout->addWidget(bar_);
        layout->addWidget(slateNote(texts.energyNote, 10, 0));
        auto* metrics = new QVBoxLayout;
        metrics->setSpacing(5);
        for (const MetricRow& metric : energy.metrics) {
            QHBoxLayout* line = statusHBox(8);
            line->addWidget(kitLabel(uiString(metric.title), FontDesign::rounded, 11, 400, palette::slate));
            line->addStretch();
            QLabel* value = kitLabel(QString::fromStdString(metric.value), FontDesign::monospacedDigits, 11, 600,
                                     palette::cream);
            value->setObjectName("metricValue");
            line->addWidget(value);
            // Values are stored in the order of energy.metrics, the same order as titles_; show
            // relies on that to match them by index.
            values_.push_back(value);
            metrics->addLayout(line);
        }
        layout->addLayout(metrics);
    }

    // False when the readings are other ones: the card is then made anew.
    bool show(const EnergyView& energy) {
        // Checked before anything is touched, so a refusal leaves the panel as it was. Equal title
        // lists also have equal lengths, which keeps the index into energy.metrics below within
        // range.
        if (titlesOf(energy) != titles_) return false;
        score_->setText(QString::number(energy.score));
        setTextColour(*score_, energy.colour);
        label_->setText(uiString(energy.label));
        bar_->show(energy.score, energy.colour);
        for (std::size_t index = 0; index < values_.size(); ++index) {
            values_[index]->setText(QString::fromStdString(energy.metrics[index].value));
        }
        return true;
    }

private:
    static std::vector<UIText> titlesOf(const EnergyView& energy) {
        std::vector<UIText> titles;
        for (const MetricRow& metric : energy.metrics) titles.push_back(metric.title);
        return titles;
    }

    std::vector<UIText> titles_;
    QLabel* score_;
    QLabel* label_;
    ScoreBar* bar_;
    std::vector<QLabel*> values_;
};

// The cores card's content: the summary and the painted grid, or the note
// that waits for the first sample.
class StatusTab::CoresPanel final : public QWidget {
public:
    explicit CoresPanel(const CoresView& cores) {
        const StatusTexts& texts = statusTexts();
        QVBoxLayout* layout = bareLayout<QVBoxLayout>(this, 10);
        QHBoxLayout* header = statusHBox(8);
        header->addWidget(new SectionTitle(texts.cores), 0, Qt::AlignBaseline);
        header->addStretch();
        // The summary and the grid are independent: each pointer stays null when its piece is not
        // built, and show reads that null as "not on the card".
        if (cores.summary) {
            summary_ = kitLabel(uiString(*cores.summary), FontDesign::monospacedDigits, 10, 600, palette::slate);
            summary_->setObjectName("coreSummary");
            header->addWidget(summary_, 0, Qt::AlignBaseline);
        }
        layout->addLayout(header);
        if (cores.cells.empty()) {
            layout->addWidget(slateNote(texts.waitingForCores, 11, 6));
        } else {
            grid_ = new CoreGridView(cores.cells);
            grid_->setObjectName("coreGrid");
            layout->addWidget(grid_);
        }
    }

    // False when a summary or the grid comes or goes: the card is then made
    // anew.
    bool show(const CoresView& cores) {
        // Each test compares what the new view has with what was built. Going from no cells to 8,
        // cells.empty() is false while grid_ == nullptr is true; they differ, so the note has to
        // give way to a grid and the caller must build a new panel. With 8 cells before and after,
        // both are false and the grid is kept.
        if (cores.summary.has_value() != (summary_ != nullptr) || cores.cells.empty() != (grid_ == nullptr)) {
            return false;
        }
        if (summary_) summary_->setText(uiString(*cores.summary));
        if (grid_) grid_->setCells(cores.cells);
        return true;
    }

private:
    QLabel* summary_ = nullptr;
    CoreGridView* grid_ = nullptr;
};

// The main display is looked up on each call, so a change of main display is followed.
bool StatusTab::mainDisplayAsleep() { return platform::CGDisplayIsAsleep(platform::CGMainDisplayID()); }

// Members are initialised in the order of their declaration, so stage_ exists before badge_ takes
// it as parent. subscriptions_ is declared last and therefore destroyed first, before the
// refreshSoon_ and pulse_ that its callbacks use.
StatusTab::StatusTab(Parts parts, SheetPresenter* sheets, DisplayAsleep displayAsleep, QWidget* parent)
    : QScrollArea(parent), parts_(parts), sheets_(sheets), displayAsleep_(std::move(displayAsleep)),
      pulse_(parts.session.context().executor()), content_(new QWidget), stage_(new QWidget),
      badge_(new FreezeBadge(stage_)) {
    setObjectName("statusTab");
    verticalScrollLook(*this);
    content_->setAutoFillBackground(false);
    // Qt wants the layout on a scroll area's widget before setWidget is called; buildPage can then
    // add the page to it later.
    bareLayout<QVBoxLayout>(content_, 0);
    setWidget(content_);

    stage_->setFixedHeight(kStageHeight);
    auto* stageLayout = new QGridLayout(stage_);
    stageLayout->setContentsMargins(0, 0, 0, 0);
    // Stays empty when there is no main bundle, and the mascot view is then given no folder.
    std::optional<std::filesystem::path> resources;
    if (const auto& bundle = parts_.session.context().mainBundle()) resources = bundle->resourcesFolder();
    mascot_ = new MacMascotView(resources, MascotState::sleeping, kMascotWidth);
    mascot_->setObjectName("mascot");
    stageLayout->addWidget(mascot_, 0, 0, Qt::AlignCenter);
    // Mascot and badge share grid cell (0, 0), so they overlap instead of lying side by side, and
    // the badge takes the bottom right corner.
    stageLayout->addWidget(badge_, 0, 0, Qt::AlignRight | Qt::AlignBottom);
    badge_->setContentsMargins(0, 0, 0, 0);
    // The stage's margins shrink the area its layout fills, which holds the badge 8 points off the
    // right edge and 10 off the bottom.
    stage_->setContentsMargins(0, 0, 8, 10);

    // Takes any field's value and ignores it: the callback only requests a refresh, which reads
    // every field afresh. Several fields arriving together thus need just one comparison of the
    // page.
    const auto later = [this](const auto&) { refreshSoon_.request(); };
    subscriptions_.push_back(parts_.session.snapshot().subscribe(later));
    subscriptions_.push_back(parts_.session.powerSnapshot().subscribe(later));
    subscriptions_.push_back(parts_.leases.leaseSummary().subscribe(later));
    subscriptions_.push_back(parts_.leases.agentLeaseActive().subscribe(later));
    subscriptions_.push_back(parts_.leases.leaseRejectionReason().subscribe(later));
    subscriptions_.push_back(parts_.backpack.thermalLevel().subscribe(later));
    subscriptions_.push_back(parts_.backpack.temperatureC().subscribe(later));
    subscriptions_.push_back(parts_.backpack.lidClosed().subscribe(later));
    subscriptions_.push_back(parts_.dashboard.coreLoad().sample().subscribe(later));
    // A change of the frozen names does two things: it pulses, which brings up the badge through
    // pulse_.shown(), and it asks for the refresh that rebuilds the frozen card.
    subscriptions_.push_back(parts_.workload.frozenNames().subscribe([this](const auto&) {
        pulse_.pulse();
        refreshSoon_.request();
    }));
    subscriptions_.push_back(pulse_.shown().subscribe([this](bool shown) { badge_->setShown(shown); }));
    buildPage(currentView());
}

// The question calls back into the tab: it goes with it, unanswered.
StatusTab::~StatusTab() { delete question_.data(); }

// Reads every input at one moment, so all cards are derived from the same set of values. The
// display state and the clock have no subscription; they are read whenever another field's
// delivery leads here.
StatusView StatusTab::currentView() const {
    StatusInputs inputs;
    inputs.session = parts_.session.snapshot().value();
    inputs.agentLeaseActive = parts_.leases.agentLeaseActive().value();
    inputs.leaseSummary = parts_.leases.leaseSummary().value();
    inputs.leaseRejectionReason = parts_.leases.leaseRejectionReason().value();
    inputs.thermal = parts_.backpack.thermalLevel().value();
    inputs.temperatureC = parts_.backpack.temperatureC().value();
    inputs.lidClosed = parts_.backpack.lidClosed().value();
    inputs.power = parts_.session.powerSnapshot().value();
    inputs.frozenNames = parts_.workload.frozenNames().value();
    inputs.coreLoad = parts_.dashboard.coreLoad().sample().value();
    inputs.displayAsleep = displayAsleep_();
    inputs.now = parts_.leases.now();
    return statusView(inputs);
}

// Runs once, from the constructor; the order of the addWidget calls is the order of the cards from
// top to bottom. For energy and cores both the inner panel and its card are kept: the panel takes
// new values, while the card is what replace swaps out.
void StatusTab::buildPage(const StatusView& view) {
    auto* body = new QWidget(content_);
    page_ = new QVBoxLayout(body);
    page_->setContentsMargins(20, 20, 20, 20);
    page_->setSpacing(14);
    page_->addWidget(titleRow());
    page_->addWidget(heroCard(view));
    whyCard_ = whyCard(view.whyAwake);
    page_->addWidget(whyCard_);
    energy_ = new EnergyPanel(view.energy);
    energyCard_ = wideCard(energy_);
    page_->addWidget(energyCard_);
    cores_ = new CoresPanel(view.cores);
    coresCard_ = wideCard(cores_);
    page_->addWidget(coresCard_);
    frozenCard_ = frozenCard(view.frozenNames);
    page_->addWidget(frozenCard_);
    // Keeps the cards at the top when the viewport is taller than the page.
    page_->addStretch();
    content_->layout()->addWidget(body);
    // refresh dereferences this without a check, so it must be filled before the first refresh
    // runs.
    shown_ = view;
}

// A core sample every 2 seconds changes only labels and the grid: the cards
// stay, so nothing is laid out or painted afresh beyond what changed.
void StatusTab::refresh() {
    const StatusView view = currentView();
    // A reference into shown_, not a copy: shown_ may be overwritten only after the last
    // comparison, at the end of this method.
    const StatusView& was = *shown_;
    // Setting the state reads the picture again.
    if (view.mascot != was.mascot) mascot_->setState(view.mascot);
    if (view.headline != was.headline) headline_->setText(uiString(view.headline));
    if (view.subtitle != was.subtitle) subtitle_->setText(uiString(view.subtitle));
    if (view.chips != was.chips) replace(chips_, chipsRow(view.chips));
    if (view.whyAwake != was.whyAwake) replace(whyCard_, whyCard(view.whyAwake));
    // The order of the two tests matters: show runs only if the energy view changed, and a new
    // panel is made only if show refuses. A score going from 80 to 70 under the same metric titles
    // is updated in place; an added or renamed metric leads to a new card.
    if (view.energy != was.energy && !energy_->show(view.energy)) {
        // energy_ is pointed at the new panel along with the swap of its card, so later refreshes
        // do not reach for the one that was replaced. The cores below follow the same pattern.
        energy_ = new EnergyPanel(view.energy);
        replace(energyCard_, wideCard(energy_));
    }
    if (view.cores != was.cores && !cores_->show(view.cores)) {
        cores_ = new CoresPanel(view.cores);
        replace(coresCard_, wideCard(cores_));
    }
    if (view.frozenNames != was.frozenNames) replace(frozenCard_, frozenCard(view.frozenNames));
    shown_ = view;
}

// Takes the pointer by reference so that the member itself ends up pointing at the new widget. The
// old widget must be sitting in its parent's layout, and the new one takes over its place, so the
// order of the cards is kept.
void StatusTab::replace(QWidget*& card, QWidget* fresh) {
    QWidget* parent = card->parentWidget();
    // replaceWidget hands back the old layout item, which the caller then owns, but leaves the old
    // widget alive; hence two separate deletes.
    delete parent->layout()->replaceWidget(card, fresh);
    delete card;
    card = fresh;
}

// Built once and never replaced as a whole, because it takes in stage_ with the mascot and badge
// that live as long as the tab. Later changes reach it through headline_, subtitle_, mascot_ and
// the chips row.
QWidget* StatusTab::heroCard(const StatusView& view) {
    auto* hero = new QWidget;
    QVBoxLayout* heroColumn = bareLayout<QVBoxLayout>(hero, 10);
    mascot_->setState(view.mascot);
    heroColumn->addWidget(stage_);
    headline_ = kitLabel(uiString(view.headline), FontDesign::rounded, 18, 600, palette::cream);
    headline_->setObjectName("headline");
    heroColumn->addWidget(headline_, 0, Qt::AlignHCenter);
    subtitle_ = kitLabel(uiString(view.subtitle), FontDesign::rounded, 12, 400, palette::slate);
    subtitle_->setObjectName("subtitle");
    heroColumn->addWidget(subtitle_, 0, Qt::AlignHCenter);
    chips_ = chipsRow(view.chips);
    heroColumn->addWidget(chips_);
    return wideCard(hero);
}

// Hidden without a chip, so the column keeps no room for it.
QWidget* StatusTab::chipsRow(const std::vector<StatusChip>& chips) {
    auto* row = new QWidget;
    QHBoxLayout* layout = bareLayout<QHBoxLayout>(row, 6);
    // Stretches on both sides keep the chips centred as a group.
    layout->addStretch();
    for (const StatusChip& chip : chips) layout->addWidget(new Chip(chip));
    layout->addStretch();
    // An explicit hide also holds when the row is put into a visible parent, where Qt would
    // otherwise show a new child.
    if (chips.empty()) row->hide();
    return row;
}

QWidget* StatusTab::whyCard(const WhyAwakeView& whyAwake) {
    const StatusTexts& texts = statusTexts();
    auto* why = new QWidget;
    QVBoxLayout* whyColumn = bareLayout<QVBoxLayout>(why, 10);
    QHBoxLayout* whyHeader = statusHBox(8);
    whyHeader->addWidget(new SectionTitle(texts.awakeBecause));
    whyHeader->addStretch();
    KitButton* sleepNow = cheapButton(texts.sleepNow);
    sleepNow->setObjectName("sleepNow");
    sleepNow->setToolTip(uiString(texts.sleepNowHelp));
    sleepNow->setEnabled(whyAwake.sleepNowEnabled);
    // The connection ends with the button, so a rebuilt card brings its own and leaves none
    // behind. The click only opens the question; nothing is put to sleep yet.
    QObject::connect(sleepNow, &QAbstractButton::clicked, this, [this] { askSleepNow(); });
    whyHeader->addWidget(sleepNow);
    whyColumn->addLayout(whyHeader);
    // Divider and label are optional per section, so a section may be nothing but its rows. The
    // view decides on the grouping and order; this loop only lays them out.
    for (const WhyAwakeSection& section : whyAwake.sections) {
        if (section.dividerAbove) whyColumn->addWidget(cardDivider());
        if (section.label) whyColumn->addWidget(sectionLabel(*section.label));
        for (const LeaseRow& lease : section.rows) whyColumn->addWidget(leaseRow(lease));
    }
    // The text is present only when the view supplies one, and the general note below is added in
    // either case.
    if (whyAwake.noLeases) {
        QLabel* none = slateNote(*whyAwake.noLeases, 11, 2);
        none->setObjectName("noLeases");
        whyColumn->addWidget(none);
    }
    whyColumn->addWidget(slateNote(texts.leaseNote, 9, 0));
    return wideCard(why);
}

QWidget* StatusTab::frozenCard(const std::vector<std::string>& frozenNames) {
    const StatusTexts& texts = statusTexts();
    auto* frozen = new QWidget;
    QVBoxLayout* frozenColumn = bareLayout<QVBoxLayout>(frozen, 10);
    QHBoxLayout* frozenHeader = statusHBox(8);
    frozenHeader->addWidget(new SectionTitle(texts.frozen), 0, Qt::AlignBaseline);
    frozenHeader->addStretch();
    // The button exists only while something is frozen. As any change in the names rebuilds this
    // card, it comes and goes with the list.
    if (!frozenNames.empty()) {
        KitButton* unfreeze = cheapButton(texts.unfreezeAll);
        unfreeze->setObjectName("unfreezeAll");
        QObject::connect(unfreeze, &QAbstractButton::clicked, this, [this] {
            // Starts the work on the session's executor and touches no widget; the card changes
            // when frozenNames delivers the new list.
            spawn(parts_.session.context().executor(), parts_.workload.unfreezeAll());
        });
        frozenHeader->addWidget(unfreeze, 0, Qt::AlignBaseline);
    }
    frozenColumn->addLayout(frozenHeader);
    if (frozenNames.empty()) frozenColumn->addWidget(slateNote(texts.noFrozenApps, 11, 4));
    auto* names = new QVBoxLayout;
    names->setSpacing(6);
    for (const std::string& name : frozenNames) {
        QHBoxLayout* line = statusHBox(8);
        auto* icon = new QLabel;
        icon->setPixmap(symbolPixmap(symbolName("snowflake"), 10, toQColor(palette::teal), icon->devicePixelRatioF()));
        line->addWidget(icon);
        auto* label = new ElidedLabel(QString::fromStdString(name), FontDesign::rounded, 12, 400, palette::cream);
        label->setObjectName("frozenName");
        // Cutting in the middle keeps both the start and the end of a long name readable.
        label->setElideMode(Qt::ElideMiddle);
        line->addWidget(label, 1);
        names->addLayout(line);
    }
    frozenColumn->addLayout(names);
    return wideCard(frozen);
}

QWidget* StatusTab::titleRow() {
    const StatusTexts& texts = statusTexts();
    auto* widget = new QWidget;
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new SectionTitle(texts.title));
    layout->addStretch();
    KitButton* why = cheapButton(texts.why);
    why->setObjectName("why");
    why->setToolTip(uiString(texts.whyHelp));
    QObject::connect(why, &QAbstractButton::clicked, this, [this] {
        if (sheets_) sheets_->show(DashboardSheet::decisionLog);
    });
    layout->addWidget(why);
    return widget;
}

void StatusTab::askSleepNow() {
    // question_ is a QPointer and turns null when the dialog is destroyed, so a second click while
    // one is open does nothing, and a later click can ask again.
    if (question_) return;
    const StatusTexts& texts = statusTexts();
    // Opened on the window and not on the card, so the question stays up when a refresh replaces
    // the card whose button was clicked. Only the callback passed here starts sleepNow. It
    // captures the tab, which is why the destructor deletes an open question.
    question_ = ConfirmDialog::open(*window(), uiString(texts.confirmTitle), uiString(texts.confirmMessage),
                                    uiString(texts.sleepNow), [this] {
                                        spawn(parts_.session.context().executor(), parts_.leases.sleepNow());
                                    });
}

} // namespace qvn
