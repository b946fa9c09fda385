/*
 * Lays out the workload tab as a scrolled column of memory figures, notes, toolbar, table and tips
 * above a fixed summary bar, and keeps it in step with the published state. A published change
 * requests a rebuild; rebuild() hands the current inputs to the cache and refreshes what surrounds
 * the table, then rebuildTable() picks the visible rows and sizes the table from that cache.
 * Sorting, searching and resizing change view_ and go straight to rebuildTable(), so they work on
 * the inputs last delivered. Actions go through perform(), which may open a confirmation whose
 * answer returns through perform().
 */
#include "QuorvaneApp/Views/Workload/WorkloadTabView.hpp"

#include "QuorvaneApp/Views/Kit/Fonts.hpp"
#include "QuorvaneApp/Views/Kit/PlainText.hpp"
#include "QuorvaneApp/State/AgentLeases.hpp"
#include "QuorvaneApp/State/KeyedEnumTexts.hpp"
#include "QuorvaneApp/State/SessionControl.hpp"
#include "QuorvaneApp/State/SymbolName.hpp"
#include "QuorvaneApp/State/Workload/WorkloadFrame.hpp"
#include "QuorvaneApp/State/Workload/WorkloadRowActions.hpp"
#include "QuorvaneApp/State/Workload/WorkloadTable.hpp"
#include "QuorvaneApp/State/WorkloadControl.hpp"
#include "QuorvaneApp/Views/Kit/Symbols.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"
#include "QuorvaneApp/Views/Kit/BannerView.hpp"
#include "QuorvaneApp/Views/Kit/Card.hpp"
#include "QuorvaneApp/Views/Kit/GlassField.hpp"
#include "QuorvaneApp/Views/Kit/KitButton.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"
#include "QuorvaneApp/Views/Kit/KitPieces.hpp"
#include "QuorvaneApp/Views/Kit/LiquidSegmentedControl.hpp"
#include "QuorvaneApp/Views/Workload/WorkloadCellDelegate.hpp"
#include "QuorvaneApp/Views/Workload/WorkloadTableModel.hpp"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace qvn {
namespace {

using namespace WorkloadTab;

QLabel* label(const QString& text, double points, int weight, Srgb colour, bool wraps = false) {
    auto* shown = new QLabel(text);
    // QLabel guesses the format by default, so a name or figure that looks like markup would be
    // shown as rich text.
    shown->setTextFormat(Qt::PlainText);
    shown->setFont(uiFont(FontDesign::rounded, points, weight));
    QPalette colours = shown->palette();
    colours.setColor(QPalette::WindowText, toQColor(colour));
    shown->setPalette(colours);
    shown->setWordWrap(wraps);
    return shown;
}

// The card around the table: panel fill, a border, radius 12; it reports
// its width, its 12-point padding included, whenever that changes.
class TableCard final : public QWidget {
public:
    explicit TableCard(std::function<void(double)> resized) : resized_(std::move(resized)) {}

protected:
    void paintEvent(QPaintEvent*) override { paintRoundedPanel(*this, palette::panel, palette::border, 12); }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        resized_(width());
    }

private:
    std::function<void(double)> resized_;
};

// The style's scroll bar fills its groove and handle with gradients, spread
// over Qt's painting threads: each new sample that changes the table's
// height would wake them. Flat colours are filled on the spot.
void flatScrollBar(QScrollBar& bar) {
    // A style sheet that touches part of a QScrollBar takes over the whole bar, so the arrow
    // buttons are given no height and the page areas no background as well.
    bar.setStyleSheet(QStringLiteral("QScrollBar:vertical { background: %1; width: 12px; margin: 0; }"
                                     "QScrollBar::handle:vertical { background: %2; min-height: 24px;"
                                     " border-radius: 4px; margin: 2px; }"
                                     "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                                     "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical {"
                                     " background: none; }")
                          .arg(toQColor(palette::background).name(), toQColor(palette::border).name()));
}

// The surface under the summary, with a border line along its top.
class SummaryBar final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), toQColor(palette::surface));
        painter.fillRect(QRect(0, 0, width(), 1), toQColor(palette::border));
    }
};

// Added to each column's content width; it equals the 3 px that the header's style pads on the
// left and right of a section.
constexpr int kColumnGap = 6;

// The fraction is dropped before the gap is added: 90.7 gives 90 + 6 = 96.
int sectionWidth(double width) { return static_cast<int>(width) + kColumnGap; }

// Same captions differ only in their figures.
bool sameCaptions(const MemoryStrip& a, const MemoryStrip& b) {
    // Strips with different numbers of figures compare unequal too, which showStrip() relies on
    // when it reuses its labels by index.
    return a.sampling == b.sampling &&
           std::ranges::equal(a.figures, b.figures, [](const MemoryFigure& first, const MemoryFigure& second) {
               return first.caption == second.caption;
           });
}

} // namespace

WorkloadTabView::WorkloadTabView(SessionControl& session, WorkloadControl& workload, AgentLeases& agents,
                                 QWidget* parent)
    : QWidget(parent), session_(session), workload_(workload), agents_(agents), scroll_(new QScrollArea) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    verticalScrollLook(*scroll_);
    flatScrollBar(*scroll_->verticalScrollBar());
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* sections = new QVBoxLayout(content);
    sections->setContentsMargins(20, 20, 20, 20);
    sections->setSpacing(14);
    sections->addWidget(memoryStrip());
    diskBanner_ = new BannerView({}, Tone::warning);
    sections->addWidget(diskBanner_);
    sections->addWidget(toolbar());
    cpuNote_ = label({}, 10, 400, palette::slate, true);
    sections->addWidget(cpuNote_);
    sections->addWidget(tableCard());
    sections->addWidget(tipsCard());
    // Takes up the spare height when the content is shorter than the scroll area, so the sections
    // stay together at the top.
    sections->addStretch();
    scroll_->setWidget(content);
    outer->addWidget(scroll_, 1);
    outer->addWidget(summaryBar());

    // Must be set before the configuration is subscribed to, since that callback compares against
    // it.
    style_ = session_.config().value().uiStyle;
    // The published value is ignored: rebuild() reads the sources again through inputs() when it
    // runs.
    const auto later = [this](const auto&) { scheduleRebuild(); };
    subscriptions_.push_back(workload_.memory().subscribe(later));
    subscriptions_.push_back(workload_.rulesState().subscribe(later));
    subscriptions_.push_back(workload_.runningApps().subscribe(later));
    subscriptions_.push_back(workload_.frozenNames().subscribe(later));
    subscriptions_.push_back(agents_.agentRulesState().subscribe(later));
    subscriptions_.push_back(session_.context().busy().keys().subscribe(later));
    // The configuration also carries settings this tab does not show, so a rebuild is requested
    // only when the agent rules or the style differ from what was last drawn.
    subscriptions_.push_back(session_.config().subscribe([this](const AppConfig& config) {
        if (config.agentNativeRules != cache_.inputs().agentNativeRules || config.uiStyle != style_) scheduleRebuild();
    }));
    // Called directly, so that the cache and the widgets are filled before any source publishes a
    // change.
    rebuild();
}

// Defined here, where LiquidSegmentedControl is a complete type, as the unique_ptr that owns the
// sort control needs in order to destroy it.
WorkloadTabView::~WorkloadTabView() = default;

// Makes just the empty row inside its card; showStrip() fills it on the first rebuild and keeps
// using the same layout.
QWidget* WorkloadTabView::memoryStrip() {
    stripContent_ = new QWidget;
    auto* layout = new QHBoxLayout(stripContent_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(24);
    stripContent_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return new Card(stripContent_);
}

// There are three outcomes: an equal strip changes nothing, a strip with the same captions gets
// new text in its kept labels, and anything else is built again. stripValues_ must hold one label
// per figure of shownStrip_, in the same order, or the indexed update would write a figure under
// the wrong caption.
void WorkloadTabView::showStrip(const Inputs& inputs) {
    // Made again only when its captions change: new labels lay the card out
    // anew, repainting its glass and the scroll bar beside it. A new figure
    // is set into its label.
    MemoryStrip strip = WorkloadTab::memoryStrip(inputs);
    if (strip == shownStrip_) return;
    if (shownStrip_ && sameCaptions(strip, *shownStrip_)) {
        for (std::size_t index = 0; index < strip.figures.size(); ++index) {
            stripValues_[index]->setText(QString::fromStdString(strip.figures[index].value));
        }
        shownStrip_ = std::move(strip);
        return;
    }
    shownStrip_ = std::move(strip);
    // Cleared before the loop below, which deletes these labels together with the columns that own
    // them.
    stripValues_.clear();
    QLayout* layout = stripContent_->layout();
    // takeAt() gives up the layout item but leaves its widget alive, so both are deleted. The
    // trailing stretch has no widget, and deleting null does nothing.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The local strip has been moved from, so the stored one is read from here on.
    const MemoryStrip& shown = *shownStrip_;
    if (shown.sampling) layout->addWidget(label(uiString(*shown.sampling), 12, 400, palette::slate));
    for (const MemoryFigure& figure : shown.figures) {
        auto* column = new QWidget;
        auto* stack = new QVBoxLayout(column);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(3);
        stack->addWidget(label(QString::fromStdString(figure.caption), 10, 400, palette::slate));
        QLabel* value = label(QString::fromStdString(figure.value), 16, 600, palette::cream);
        // Replaces the font set by label(): digits of equal width keep a figure from shifting as
        // its value changes.
        value->setFont(uiFont(FontDesign::monospacedDigits, 16, 600));
        stack->addWidget(value);
        stripValues_.push_back(value);
        layout->addWidget(column);
    }
    static_cast<QHBoxLayout*>(layout)->addStretch();
}

QWidget* WorkloadTabView::toolbar() {
    auto* bar = new QWidget;
    auto* stack = new QVBoxLayout(bar);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);

    sortControl_ = std::make_unique<LiquidSegmentedControl<WorkloadSort>>(
        std::vector<WorkloadSort>{WorkloadSort::ram, WorkloadSort::cpu, WorkloadSort::eco},
        [](const WorkloadSort& sort) { return titleKey(sort); }, false);
    // Set before the handler is attached, so this call cannot reach setSort(), which needs the
    // table that tableCard() has yet to build.
    sortControl_->setValue(view_.sort);
    sortControl_->onChosen([this](const WorkloadSort& sort) { setSort(sort); });
    sortControl_->widget()->setMaximumWidth(260);
    row->addWidget(sortControl_->widget());

    const Toolbar model = WorkloadTab::toolbar();
    search_ = new QLineEdit;
    search_->setPlaceholderText(uiString(model.searchPlaceholder));
    search_->setFont(uiFont(FontDesign::rounded, 12));
    // Each edit picks the visible rows again from the cached inputs; no new inputs are taken.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        view_.query = text.toStdString();
        rebuildTable();
    });
    auto* field = new GlassField(search_, 9);
    field->setMaximumWidth(280);
    row->addWidget(field, 1);
    row->addStretch();

    auto* refresh = new KitButton(ButtonRole::secondary, {});
    refresh->setToolTip(plainToolTip(uiString(model.refreshHelp)));
    refresh->setAccessibleName(uiString(model.refreshLabel));
    auto* symbol = new QLabel;
    symbol->setPixmap(symbolPixmap(symbolName("arrow.clockwise"), 12, toQColor(palette::cream), devicePixelRatioF()));
    // The icon is a child widget lying on the button, so mouse events must pass through it or a
    // click on the symbol would miss the button.
    symbol->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* inside = new QHBoxLayout(refresh);
    inside->setContentsMargins(0, 0, 0, 0);
    inside->addWidget(symbol, 0, Qt::AlignCenter);
    refresh->setMinimumSize(34, 28);
    // The action is captured by copy because the toolbar model ends with this function.
    connect(refresh, &QAbstractButton::clicked, this, [this, action = model.refresh] { perform(action); });
    row->addWidget(refresh);
    stack->addLayout(row);

    sortCaption_ = label({}, 9, 400, palette::slate, true);
    stack->addWidget(sortCaption_);
    return bar;
}

QWidget* WorkloadTabView::tableCard() {
    // The callback ends in rebuildTable(), which uses the table, the empty line and the summary
    // label. Qt holds back resize events until a widget is about to be shown, and by then the
    // constructor has made them all.
    auto* card = new TableCard([this](double width) { setTableWidth(width); });
    auto* stack = new QVBoxLayout(card);
    stack->setContentsMargins(12, 0, 12, 0);
    stack->setSpacing(0);

    model_ = new WorkloadTableModel(this);
    delegate_ = new WorkloadCellDelegate(*model_, [this](const WorkloadAction& action) { perform(action); }, this);
    table_ = new QTableView;
    table_->setModel(model_);
    table_->setItemDelegate(delegate_);
    table_->setFrameShape(QFrame::NoFrame);
    table_->setShowGrid(false);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setFocusPolicy(Qt::NoFocus);
    table_->setMouseTracking(true);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The background is transparent so that the panel painted by TableCard shows through; the
    // viewport's own fill is turned off below for the same reason.
    table_->setStyleSheet(QStringLiteral("QTableView { background: transparent; }"
                                         "QHeaderView::section { background: transparent; border: none;"
                                         " padding: 6px 3px; color: %1; }")
                              .arg(toQColor(palette::slate).name()));
    table_->viewport()->setAutoFillBackground(false);
    table_->verticalHeader()->hide();
    // Lines take the default section size that rebuildTable() sets, which lets fitTableHeight()
    // get the table's height by multiplying.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView* header = table_->horizontalHeader();
    header->setFont(uiFont(FontDesign::rounded, 10, 600));
    header->setHighlightSections(false);
    header->setSectionsClickable(false);
    header->setSectionResizeMode(QHeaderView::Fixed);
    // The name column takes whatever width the fixed columns leave. A mode for a single section
    // can be set only once the section exists, so setModel() has to come earlier.
    header->setSectionResizeMode(static_cast<int>(WorkloadColumn::name), QHeaderView::Stretch);
    connect(table_, &QWidget::customContextMenuRequested, this, &WorkloadTabView::showContextMenu);
    stack->addWidget(table_);

    emptyLine_ = label({}, 12, 400, palette::slate);
    emptyLine_->setAlignment(Qt::AlignCenter);
    emptyLine_->setContentsMargins(0, 18, 0, 18);
    stack->addWidget(emptyLine_);
    return card;
}

QWidget* WorkloadTabView::tipsCard() {
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* bulb = new QLabel;
    bulb->setPixmap(symbolPixmap(symbolName("lightbulb"), 14, toQColor(palette::amber), devicePixelRatioF()));
    row->addWidget(bulb, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(label(uiString(tipsTitle()), 12, 600, palette::cream));
    tipsBody_ = label({}, 10, 400, palette::slate, true);
    texts->addWidget(tipsBody_);
    row->addLayout(texts, 1);
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return new Card(content);
}

QWidget* WorkloadTabView::summaryBar() {
    auto* bar = new SummaryBar;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(20, 10, 20, 10);
    summary_ = label({}, 11, 400, palette::slate);
    row->addWidget(summary_);
    row->addStretch();
    unfreezeAll_ = new KitButton(ButtonRole::secondary, {});
    connect(unfreezeAll_, &QAbstractButton::clicked, this, [this] { perform(Act::UnfreezeAll{}); });
    row->addWidget(unfreezeAll_);
    return bar;
}

// The values are matched by position, so their order must be that of Inputs.
Inputs WorkloadTabView::inputs() const {
    return {workload_.memory().value(),       workload_.rulesState().value(),
            agents_.agentRulesState().value(), session_.config().value().agentNativeRules,
            workload_.frozenNames().value(),   workload_.runningApps().value()};
}

void WorkloadTabView::scheduleRebuild() {
    rebuildSoon_.request();
}

void WorkloadTabView::rebuild() {
    // Comes first because the rows and inputs used below, and in rebuildTable(), are read back
    // from the cache. The rejection that may follow runs perform(Act::Dismiss) at once, and with
    // it rebuildTable(), which by then already sees the new inputs.
    cache_.deliver(inputs());
    // An open question follows its app, and closes once it is moot.
    if (followPendingAction(view_, cache_.rows()) && alert_) alert_->reject();
    const Inputs& delivered = cache_.inputs();
    showStrip(delivered);
    const auto disk = diskNote(delivered);
    // A hidden banner keeps its old message rather than draw its icon again.
    if (disk) diskBanner_->setMessage(QString::fromStdString(*disk), Tone::warning);
    diskBanner_->setVisible(disk.has_value());
    const auto note = cpuNote(delivered);
    cpuNote_->setText(note ? uiString(*note) : QString());
    cpuNote_->setVisible(note.has_value());
    // Records the style being drawn, against which the configuration callback compares the next
    // change.
    style_ = session_.config().value().uiStyle;
    tipsBody_->setText(uiString(tipsBody(style_)));
    const Button unfreeze = unfreezeAllButton(delivered, session_.context().busy().keys().value());
    const QString unfreezeTitle = menuText(uiString(unfreeze.title));
    // An unchanged title leaves the button and the footer's layout alone; a new one may need
    // another width, so the layout is told.
    if (unfreezeTitle != unfreezeAll_->text()) {
        unfreezeAll_->setText(unfreezeTitle);
        unfreezeAll_->updateGeometry();
    }
    unfreezeAll_->setToolTip(plainToolTip(uiString(unfreeze.help)));
    unfreezeAll_->setEnabled(unfreeze.enabled);
    rebuildTable();
}

void WorkloadTabView::rebuildTable() {
    const Inputs& delivered = cache_.inputs();
    // These point to rows held by the cache and are not copies, so each delivery to the cache
    // calls for a new one to the model. rebuild() provides it by ending in this method.
    std::vector<const Row*> visible = visibleRows(cache_.rows(), delivered, view_);
    // Counted now, because the list is moved into the model below and the empty line and the
    // summary still need its size.
    const std::size_t shown = visible.size();
    const ColumnLayout layout = columnLayout(view_.tableWidth, showsAgentColumns(delivered, view_.tableWidth));
    // shownLines() is evaluated before the model takes the new rows, so it gives the lines that
    // were in view under the previous delivery.
    model_->deliver({cache_.delivery(), std::move(visible), view_, session_.context().busy().keys().value()}, layout,
                    shownLines());

    QHeaderView* header = table_->horizontalHeader();
    table_->setColumnHidden(static_cast<int>(WorkloadColumn::project), !layout.agentColumns);
    table_->setColumnHidden(static_cast<int>(WorkloadColumn::source), !layout.agentColumns);
    table_->setColumnHidden(static_cast<int>(WorkloadColumn::procs), !layout.procs);
    // A section hidden above remembers the width given here until it is shown again, so hidden
    // columns need no special case. The name column is left out because it stretches.
    header->resizeSection(static_cast<int>(WorkloadColumn::project), sectionWidth(ColumnLayout::projectWidth));
    header->resizeSection(static_cast<int>(WorkloadColumn::source), sectionWidth(ColumnLayout::sourceWidth));
    header->resizeSection(static_cast<int>(WorkloadColumn::memory), sectionWidth(layout.memory));
    header->resizeSection(static_cast<int>(WorkloadColumn::cpu), sectionWidth(layout.cpu));
    header->resizeSection(static_cast<int>(WorkloadColumn::procs), sectionWidth(ColumnLayout::procsWidth));
    header->resizeSection(static_cast<int>(WorkloadColumn::core), sectionWidth(layout.core));
    header->resizeSection(static_cast<int>(WorkloadColumn::actions), sectionWidth(layout.actions));
    table_->verticalHeader()->setDefaultSectionSize(workloadRowHeight(view_.tableWidth));

    emptyLine_->setText(uiString(emptyText(delivered)));
    emptyLine_->setVisible(shown == 0);
    sortCaption_->setText(QString::fromStdString(sortHelp(view_.sort)));
    summary_->setText(uiString(summary(shown, coresBusy(delivered))));
    // Has to follow the model's delivery and the new row height, since it multiplies the model's
    // line count.
    fitTableHeight();
}

// The lines the scroll area lets the user see; none while the tab is
// hidden.
std::pair<int, int> WorkloadTabView::shownLines() const {
    // visibleRegion() is clipped by the parent widgets, so this is the part of the table inside
    // the outer scroll area, in the viewport's own coordinates.
    const QRect seen = table_->viewport()->visibleRegion().boundingRect();
    if (seen.isEmpty()) return {-1, -1};
    // rowAt() returns -1 below the last line. With 40 lines and the view reaching past them, the
    // last line becomes 40 - 1 = 39; with no lines both ends come out as -1, the same as for a
    // hidden tab.
    const int last = table_->rowAt(seen.bottom());
    return {table_->rowAt(seen.top()), last < 0 ? model_->rowCount() - 1 : last};
}

// The table is as tall as its lines: the tab's one scroll area scrolls it.
void WorkloadTabView::fitTableHeight() {
    // The hint is used because the header may not have been laid out yet. A header of 26 with 4
    // lines of 30 each, for instance, gives 26 + 120 = 146.
    const int header = table_->horizontalHeader()->sizeHint().height();
    const int lines = model_->rowCount() * workloadRowHeight(view_.tableWidth);
    table_->setFixedHeight(header + lines);
}

void WorkloadTabView::setSort(WorkloadSort sort) {
    view_.sort = sort;
    sortControl_->setValue(sort);
    rebuildTable();
}

void WorkloadTabView::setTableWidth(double width) {
    // The card reports every resize, also one that changes just its height. rebuildTable() sets
    // the table's height and so causes such resizes; without this check each of them would rebuild
    // the table again.
    if (width == view_.tableWidth) return;
    view_.tableWidth = width;
    rebuildTable();
}

// The action may leave a pending one in view_, so the question is raised straight after it. The
// table is then redrawn from the cached inputs for the sake of view_; changes to the published
// state arrive later through the subscriptions.
void WorkloadTabView::perform(const WorkloadAction& action) {
    WorkloadTab::perform(action, workload_, agents_, view_);
    askIfPending();
    rebuildTable();
}

void WorkloadTabView::askIfPending() {
    // One question at a time: while a dialog is held here, a further pending action does not open
    // a second.
    if (alert_ || !view_.pendingAction) return;
    const auto alert = confirmationAlert(view_);
    if (!alert) return;
    alert_ = ConfirmDialog::open(*window(), uiString(alert->title), uiString(alert->message),
                                 uiString(alert->confirm.title), [this] { perform(Act::Confirm{}); });
    // Covers Escape and closing the window as well as the cancel button, so view_ hears of a
    // refusal too. With the view as context, the connection ends when the view is destroyed.
    connect(alert_, &QDialog::rejected, this, [this] { perform(Act::Dismiss{}); });
}

void WorkloadTabView::showContextMenu(const QPoint& position) {
    // For a scroll area Qt gives the menu position in viewport coordinates, which indexAt()
    // expects; this is also why the viewport maps it to the screen below. A click beside the lines
    // gives an invalid index and no menu.
    const QModelIndex index = table_->indexAt(position);
    if (!index.isValid()) return;
    const std::vector<MenuItem> items = rowContextMenu(model_->cells(index.row()).row, view_);
    if (items.empty()) return;
    // popup() returns at once, so the menu has to outlive this function; it is allocated here and
    // deletes itself on closing.
    auto* menu = new QMenu(table_);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fillWorkloadMenu(*menu, items, [this](const WorkloadAction& action) { perform(action); });
    menu->popup(table_->viewport()->mapToGlobal(position));
}

} // namespace qvn
