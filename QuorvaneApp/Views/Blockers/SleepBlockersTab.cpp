/*
 * Turns the part's list of assertions and its read time into one scrolling page of widgets, built
 * anew on a change rather than patched. Both subscriptions lead to scheduleRebuild(), and
 * rebuild() has sleepBlockersView() work out the texts and rows, then lays out heading, table,
 * time and caption. User actions run the other way: Refresh spawns a new reading, while a row's
 * button passes through ask(), the dialog and pending_ before endBlocker() is spawned. Widgets
 * under body_ are short-lived, so what must survive a rebuild belongs in a member or a captured
 * copy.
 */
#include "QuorvaneApp/Views/Blockers/SleepBlockersTab.hpp"

#include "QuorvaneApp/Views/Kit/HostTime.hpp"
#include "QuorvaneApp/State/BlockersAndDisk.hpp"
#include "QuorvaneApp/State/SymbolName.hpp"
#include "QuorvaneApp/Views/Kit/Symbols.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"
#include "QuorvaneApp/Views/Kit/ConfirmDialog.hpp"
#include "QuorvaneApp/Views/Kit/KitButton.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"
#include "QuorvaneApp/Views/Kit/KitPieces.hpp"
#include "QuorvaneApp/Views/Kit/KitText.hpp"
#include "QVNCore/Async/Detached.hpp"

#include <QBoxLayout>
#include <QPainter>
#include <QTimer>

namespace qvn {
namespace {

// Panel fill, clipped to radius 12, with a one-point border.
class TableCard final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A pen of width 1 is centred on its path, so the half-point inset keeps the whole border
        // inside the widget: the left edge at 0.5 paints from 0 to 1 instead of losing its outer
        // half.
        const QPainterPath shape = glassShape(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12);
        painter.fillPath(shape, toQColor(palette::panel));
        painter.setPen(QPen(toQColor(palette::border), 1));
        painter.drawPath(shape);
    }
};

// The column header and the rows share these margins and this gap; with the same fixed cell widths
// at the right, that keeps their columns in line.
QHBoxLayout* tableRow(QWidget* owner) {
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(8);
    return layout;
}

// A cell of a fixed width holding `content` where `alignment` puts it.
QWidget* fixedCell(int width, QWidget* content, Qt::Alignment alignment) {
    auto* cell = new QWidget;
    cell->setFixedWidth(width);
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content, 1, alignment | Qt::AlignVCenter);
    return cell;
}

QWidget* columnHeader() {
    const SleepBlockersTexts& texts = sleepBlockersTexts();
    auto* header = new QWidget;
    QHBoxLayout* layout = tableRow(header);
    const auto title = [](const UIText& text) {
        return kitLabel(uiString(text), FontDesign::rounded, 10, 600, palette::slate);
    };
    layout->addWidget(title(texts.processColumn), 1);
    layout->addWidget(fixedCell(kHeldColumnWidth, title(texts.heldColumn), Qt::AlignRight));
    // The header needs this cell too: without the action column's width here, the held title would
    // sit further right than the values below it.
    layout->addWidget(fixedCell(kActionColumnWidth, title(verbatim("")), Qt::AlignHCenter));
    return header;
}

KitButton* refreshButton() {
    auto* button = new KitButton(ButtonRole::secondary, uiString(sleepBlockersTexts().refresh));
    // Sets both the drawn size and the extra button width: 2 * (11 + 6) adds 34 to the size hint.
    constexpr int kSymbol = 11;
    auto* symbol = new QLabel;
    symbol->setPixmap(
        symbolPixmap(symbolName("arrow.clockwise"), kSymbol, toQColor(palette::cream), symbol->devicePixelRatioF()));
    // The label lies over the button, so the pointer has to pass through it for hover and press to
    // reach the button there.
    symbol->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(10, 0, 0, 0);
    layout->addWidget(symbol, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // Room for the symbol on both sides keeps the title centred.
    button->setMinimumWidth(button->sizeHint().width() + 2 * (kSymbol + 6));
    return button;
}

} // namespace

SleepBlockersTab::SleepBlockersTab(BlockersAndDisk& blockers, BlockerActionFor actionFor, QWidget* parent)
    : QScrollArea(parent), blockers_(blockers), actionFor_(std::move(actionFor)),
      pending_([this](SleepAssertion record) {
          // The record arrives by value and is moved on, so ending a blocker needs nothing from
          // the row that was clicked; a rebuild may have deleted that row by now.
          spawn(blockers_.context().executor(), blockers_.endBlocker(std::move(record)));
      }),
      content_(new QWidget) {
    setObjectName("sleepBlockers");
    verticalScrollLook(*this);
    content_->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(content_);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout has to be in place before setWidget(), which also makes the scroll area the owner
    // of content_.
    setWidget(content_);

    // The new value is ignored, since rebuild() reads both current values itself and does not care
    // which of them changed.
    const auto later = [this](const auto&) { scheduleRebuild(); };
    subscriptions_.push_back(blockers_.assertions().subscribe(later));
    subscriptions_.push_back(blockers_.assertionsUpdated().subscribe(later));
    // The first page is built directly, so the tab has its content before the event loop runs.
    rebuild();
}

// The question calls back into the tab: it goes with it, unanswered.
SleepBlockersTab::~SleepBlockersTab() { delete question_.data(); }

// The list and its time are separate values; going through rebuildSoon_ lets a reading that
// changes both cost one rebuild.
void SleepBlockersTab::scheduleRebuild() {
    rebuildSoon_.request();
}

void SleepBlockersTab::rebuild() {
    const SleepBlockersView view = sleepBlockersView(blockers_.assertions().value(),
                                                     blockers_.assertionsUpdated().value(), actionFor_, hostTimeOfDay);
    // This deletes the old page with its buttons at once (null on the first run), so rebuild()
    // must not be called from a handler of one of those widgets; scheduleRebuild() is the way in
    // from there.
    delete body_;
    body_ = new QWidget(content_);
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    column->addWidget(heading(view));
    column->addWidget(table(view));
    if (view.updated) {
        QLabel* updated = kitLabel(uiString(*view.updated), FontDesign::rounded, 9, 400, palette::slate);
        updated->setObjectName("updated");
        column->addWidget(updated);
    }
    QLabel* caption =
        kitLabel(uiString(sleepBlockersTexts().caption), FontDesign::rounded, 10, 400, palette::slate, true);
    caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(caption);
    column->addStretch();
    content_->layout()->addWidget(body_);
    // A widget added under a parent that is already on screen starts hidden, so the new page is
    // shown explicitly.
    body_->show();
}

QWidget* SleepBlockersTab::heading(const SleepBlockersView& view) {
    auto* heading = new QWidget;
    auto* layout = new QHBoxLayout(heading);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel* count = kitLabel(uiString(view.count), FontDesign::rounded, 12, 500, palette::cream);
    count->setObjectName("count");
    layout->addWidget(count);
    layout->addStretch();
    KitButton* refresh = refreshButton();
    // The button is its own context object, so the connection ends with it when a rebuild deletes
    // the page.
    QObject::connect(refresh, &QAbstractButton::clicked, refresh,
                     [this] { spawn(blockers_.context().executor(), blockers_.refreshAssertions()); });
    layout->addWidget(refresh);
    return heading;
}

QWidget* SleepBlockersTab::table(const SleepBlockersView& view) {
    auto* card = new TableCard;
    card->setObjectName("blockersTable");
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->setSpacing(0);
    layout->addWidget(columnHeader());
    if (view.rows.empty()) {
        QLabel* empty = kitLabel(uiString(sleepBlockersTexts().empty), FontDesign::rounded, 12, 400, palette::slate);
        empty->setAlignment(Qt::AlignHCenter);
        empty->setContentsMargins(0, 20, 0, 20);
        layout->addWidget(empty);
    }
    // The divider comes before its row, so the first one separates the header from the list and
    // none follows the last row: three rows give three dividers.
    for (const BlockerRow& each : view.rows) {
        layout->addWidget(dividerLine());
        layout->addWidget(row(each));
    }
    return card;
}

QWidget* SleepBlockersTab::row(const BlockerRow& row) {
    auto* widget = new QWidget;
    widget->setObjectName("blockerRow");
    QHBoxLayout* layout = tableRow(widget);

    auto* process = new QVBoxLayout;
    process->setSpacing(1);
    auto* first = new QHBoxLayout;
    first->setSpacing(6);
    auto* name = new ElidedLabel(QString::fromStdString(row.record.name), FontDesign::rounded, 12, 500, palette::cream);
    name->setObjectName("blockerName");
    first->addWidget(name);
    first->addWidget(kitLabel(uiString(row.pid), FontDesign::monospacedDigits, 9, 600, palette::slate));
    first->addStretch();
    process->addLayout(first);
    auto* detail = new ElidedLabel(QString::fromStdString(row.detail), FontDesign::rounded, 9, 400, palette::slate);
    detail->setObjectName("blockerDetail");
    process->addWidget(detail);
    // Only this part stretches; the other two cells keep their widths, so a long name or detail is
    // cut short rather than pushing them out.
    layout->addLayout(process, 1);

    QLabel* held = kitLabel(QString::fromStdString(row.record.held), FontDesign::monospacedDigits, 10, 600, palette::cream);
    layout->addWidget(fixedCell(kHeldColumnWidth, held, Qt::AlignRight));

    QWidget* action = nullptr;
    // A system blocker shows its title as plain text: with no button, there is no way from this
    // row into ask().
    if (row.action == BlockerAction::system) {
        action = kitLabel(uiString(row.actionTitle), FontDesign::rounded, 9, 400, palette::slate);
    } else {
        auto* button = new KitButton(ButtonRole::secondary, uiString(row.actionTitle));
        // The record is copied into the handler because `row` belongs to the view that rebuild()
        // holds as a local, gone long before a click.
        QObject::connect(button, &QAbstractButton::clicked, button, [this, record = row.record] { ask(record); });
        action = button;
    }
    layout->addWidget(fixedCell(kActionColumnWidth, action, Qt::AlignHCenter));
    return widget;
}

void SleepBlockersTab::ask(const SleepAssertion& record) {
    // One question at a time. The QPointer turns null when the dialog is destroyed, which lets the
    // next click through.
    if (question_) return;
    // The request is registered before the dialog opens, so pending_ already knows the record when
    // the answer comes.
    pending_.request(record);
    const BlockerAlert alert = blockerAlert(record, actionFor_(record));
    question_ = ConfirmDialog::open(*window(), uiString(alert.title), uiString(alert.message),
                                    uiString(alert.destructive), [this, record] { pending_.confirm(record); });
    // QDialog emits finished for accept and reject alike, so dismiss() is not limited to a
    // cancelled question.
    QObject::connect(question_, &QDialog::finished, this, [this] { pending_.dismiss(); });
}

} // namespace qvn
