/*
 * Builds the disk tab as one scrolling column: disk usage, a warning when space is low, the
 * cleanup candidates with their buttons, and the cache purge. The column is thrown away and built
 * anew from current values whenever the memory reading, the disk items or the scanning flag is
 * published. Delete, Confirm and Cancel change the model first and then ask for a rebuild, so what
 * a row shows next comes from the model and not from the widgets, which do not survive a rebuild.
 * Scans, deletions and purges are spawned on the workload's executor, and their results come back
 * through the same subscriptions.
 */
#include "QuorvaneApp/Views/Disk/DiskTabView.hpp"

#include "QuorvaneApp/Views/Kit/Fonts.hpp"
#include "QuorvaneApp/State/BlockersAndDisk.hpp"
#include "QuorvaneApp/State/Kit/Palette.hpp"
#include "QuorvaneApp/State/SymbolName.hpp"
#include "QuorvaneApp/State/WorkloadControl.hpp"
#include "QuorvaneApp/State/WorkspaceOpener.hpp"
#include "QuorvaneApp/Views/Kit/Symbols.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"
#include "QuorvaneApp/Views/Disk/UsageBar.hpp"
#include "QuorvaneApp/Views/Kit/BannerView.hpp"
#include "QuorvaneApp/Views/Kit/Card.hpp"
#include "QuorvaneApp/Views/Kit/KitButton.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"
#include "QuorvaneApp/Views/Kit/KitPieces.hpp"
#include "QuorvaneApp/Views/Kit/SectionTitle.hpp"
#include "QuorvaneApp/Views/Settings/StepSheet.hpp"
#include "QVNCore/Async/Detached.hpp"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>

namespace qvn {
namespace {

// Setting the layout also makes the widgets already added to it, parentless until now, children of
// the new widget, so deleting that one widget later frees the whole group.
QWidget* widgetWith(QLayout* layout) {
    auto* widget = new QWidget;
    widget->setLayout(layout);
    return widget;
}

KitButton* secondaryButton(const UIText& title, std::function<void()> pressed) {
    auto* made = new KitButton(ButtonRole::secondary, uiString(title));
    // The button is its own connection context, so the handler lives as long as the button.
    // Handlers that capture the view rely on these buttons being descendants of it.
    QObject::connect(made, &QAbstractButton::clicked, made, std::move(pressed));
    return made;
}

// A symbol laid on a button, letting clicks through to it.
void laySymbol(KitButton* button, std::string_view symbol, Qt::Alignment where, int inset) {
    // The inset counts only on the side the symbol is aligned to: Rescan passes 10 with left
    // alignment, so its symbol starts 10 from the left edge, while a centred symbol passes 0.
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(inset, 0, inset, 0);
    auto* picture = new QLabel;
    picture->setPixmap(symbolPixmap(symbol, 12, toQColor(palette::cream), button->devicePixelRatioF()));
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(picture, 0, where | Qt::AlignVCenter);
}

// A button that shows only a symbol, named for those who cannot see it.
KitButton* symbolButton(std::string_view symbol, const QString& name, std::function<void()> pressed) {
    KitButton* made = secondaryButton(verbatim(""), std::move(pressed));
    made->setAccessibleName(name);
    made->setFixedSize(30, 26);
    laySymbol(made, symbol, Qt::AlignHCenter, 0);
    return made;
}

// The rows' panel: the panel colour inside a 1-pt border, corner radius 12.
class ListPanel final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { paintRoundedPanel(*this, palette::panel, palette::border, 12); }
};

// One line, shortened in the middle when the row is too narrow; the text
// itself stays whole.
class MiddleElidedLabel final : public QLabel {
public:
    explicit MiddleElidedLabel(const QString& text) : QLabel(text) {
        setFont(uiFont(FontDesign::rounded, 9));
        // Ignored width lets the layout shrink the label below the length of its path. With the
        // usual policy a long path would force the row wider than the tab, which has no horizontal
        // scroll bar.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setToolTip(text);
    }

protected:
    // Replaces the label's own drawing and shortens the text against the width at each paint, so a
    // resize needs no other handling and text() keeps the full path.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(toQColor(palette::slate));
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideMiddle, width()));
    }
};

} // namespace

DiskTabView::DiskTabView(BlockersAndDisk& blockers, WorkloadControl& workload, WorkspaceOpener& opener,
                         QWidget* parent)
    : QScrollArea(parent), blockers_(blockers), workload_(workload), opener_(opener), content_(new QWidget) {
    setObjectName("diskTab");
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
    content_->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    // The layout is installed before this call, as a scroll area expects of its widget. From here
    // on the scroll area owns the content.
    setWidget(content_);

    // The published value is ignored, because rebuild reads all three sources itself. That lets
    // one generic handler serve values of different types.
    const auto later = [this](const auto&) { scheduleRebuild(); };
    subscriptions_.push_back(workload_.memory().subscribe(later));
    subscriptions_.push_back(blockers_.diskItems().subscribe(later));
    subscriptions_.push_back(blockers_.scanningDisk().subscribe(later));
    rebuild();
}

// Puts the model through the same step as a click on Delete, but rebuilds at once instead of
// scheduling it.
void DiskTabView::showConfirming(const std::string& id) {
    model_.pressDelete(id);
    rebuild();
}

void DiskTabView::scheduleRebuild() {
    rebuildSoon_.request();
}

void DiskTabView::rebuild() {
    auto* column = static_cast<QVBoxLayout*>(content_->layout());
    while (QLayoutItem* item = column->takeAt(0)) {
        // A click of an old control may still be on the stack: it goes
        // from the screen now and from memory later.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        // Frees only the layout's wrapper around a widget, never the widget itself. For the
        // stretch at the end, which has no widget, this is the whole clean-up.
        delete item;
    }
    column->addWidget(usageCard());
    if (DiskTabModel::lowSpace(workload_.memory().value())) {
        column->addWidget(new BannerView(uiString(uiKey("Free space is below 80% of installed RAM. A hibernation image may not fit; free some space before a long lid-closed session.")),
                                         Tone::warning));
    }
    column->addWidget(candidatesHeader());
    column->addWidget(candidateList());
    column->addWidget(purgeCard());
    column->addWidget(sheetLabel(uiKey("Only rebuildable caches are deleted by this app. Chat history, models, VM disks and app profiles stay read-only: the Finder button opens them so you can decide yourself."),
                            10, 400, palette::slate, true));
    // Takes up the spare height when the viewport is taller than the column, so the cards stay at
    // the top instead of spreading out.
    column->addStretch();
}

QWidget* DiskTabView::usageCard() {
    const std::optional<DiskUsageCard> usage = DiskTabModel::usageCard(workload_.memory().value());
    // Without a usage value the card holds just the waiting line; the next memory reading rebuilds
    // it.
    if (!usage) return new Card(sheetLabel(DiskTabModel::waitingLine(), 12, 400, palette::slate));
    auto* stack = new QVBoxLayout;
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    QHBoxLayout* heading = bareLayout<QHBoxLayout>(6);
    heading->addWidget(sheetLabel(uiKey("Disk"), 12, 600, palette::cream));
    heading->addStretch();
    heading->addWidget(sheetLabel(usage->freeLine, 10, 400, palette::slate));
    stack->addLayout(heading);
    stack->addWidget(new UsageBar(usage->usedPct));
    stack->addWidget(sheetLabel(usage->usedLine, 9, 400, palette::slate));
    QWidget* content = widgetWith(stack);
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return new Card(content);
}

QWidget* DiskTabView::candidatesHeader() {
    QHBoxLayout* header = bareLayout<QHBoxLayout>(6);
    header->addWidget(new SectionTitle(uiKey("Cleanup candidates")));
    header->addStretch();
    KitButton* rescan = secondaryButton(uiKey("Rescan"), [this] { spawn(workload_.executor(), blockers_.scanDisk()); });
    // Read once per build. The button follows the scan because the scanning flag is subscribed to
    // and each change rebuilds this header.
    rescan->setEnabled(!blockers_.scanningDisk().value());
    // Room for the symbol before the centred title: 14 more on each side.
    rescan->setFixedWidth(rescan->sizeHint().width() + 28);
    laySymbol(rescan, symbolName("arrow.clockwise"), Qt::AlignLeft, 10);
    header->addWidget(rescan);
    return widgetWith(header);
}

QWidget* DiskTabView::candidateList() {
    auto* panel = new ListPanel;
    auto* rows = new QVBoxLayout(panel);
    rows->setContentsMargins(12, 0, 12, 0);
    rows->setSpacing(0);
    const std::vector<CleanupItem>& items = blockers_.diskItems().value();
    // The status line and the rows are decided separately, so a status can stand above rows as
    // well as alone.
    if (const auto status = DiskTabModel::statusLine(items, blockers_.scanningDisk().value())) {
        QLabel* shown = sheetLabel(*status, 12, 400, palette::slate);
        shown->setAlignment(Qt::AlignCenter);
        shown->setContentsMargins(0, 18, 0, 18);
        rows->addWidget(shown);
    }
    for (const DiskRow& row : model_.rows(items, blockers_.scanningDisk().value())) {
        rows->addWidget(sheetRule());
        rows->addWidget(candidateRow(row));
    }
    return panel;
}

// The names take the spare width and the rest is fixed. In a viewport 600 wide, the column margins
// leave 560 and the panel's 536; an open-only row then gives 76 to the size, 30 to the folder
// button and 76 to the note, so the names get 354 less the gaps.
QWidget* DiskTabView::candidateRow(const DiskRow& row) {
    QHBoxLayout* layout = bareLayout<QHBoxLayout>(10);
    layout->setContentsMargins(0, 6, 0, 6);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(sheetLabel(verbatim(row.name), 12, 500, palette::cream));
    names->addWidget(new MiddleElidedLabel(QString::fromStdString(row.path)));
    layout->addLayout(names, 1);
    QLabel* size = sheetLabel(QString::fromStdString(row.size), 11, 600, palette::cream);
    // Replaces the font set by sheetLabel: digits of equal width, right-aligned in a fixed column,
    // line up from row to row.
    size->setFont(uiFont(FontDesign::monospacedDigits, 11, 600));
    size->setFixedWidth(76);
    size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(size);
    KitButton* reveal = symbolButton(symbolName("folder"), uiString(row.revealLabel),
                                     [this, path = row.path] { opener_.reveal(path); });
    reveal->setToolTip(uiString(uiKey("Show in Finder")));
    layout->addWidget(reveal);
    layout->addWidget(actionArea(row));
    QWidget* widget = widgetWith(layout);
    // Gives each row a findable name built from its item: an id of "abc" becomes "row.abc".
    widget->setObjectName(QString::fromStdString("row." + row.id));
    return widget;
}

QWidget* DiskTabView::actionArea(const DiskRow& row) {
    switch (row.action) {
    case DiskRowAction::openOnly: {
        QLabel* note = sheetLabel(uiKey("open only"), 9, 400, palette::slate);
        note->setFixedWidth(76);
        note->setAlignment(Qt::AlignCenter);
        return note;
    }
    case DiskRowAction::confirm: {
        QHBoxLayout* pair = bareLayout<QHBoxLayout>(4);
        // The id is copied, since the click comes after the row passed in may be gone. The model
        // changes before the rebuild is requested, and the string it returns, not the captured id,
        // names the item to delete.
        pair->addWidget(secondaryButton(uiKey("Confirm"), [this, id = row.id] {
            const std::string chosen = model_.pressConfirm(id);
            scheduleRebuild();
            spawn(workload_.executor(), blockers_.deleteDiskItem(chosen));
        }));
        pair->addWidget(symbolButton(symbolName("xmark"), uiString(uiKey("Cancel")), [this] {
            model_.dismissConfirmation();
            scheduleRebuild();
        }));
        return widgetWith(pair);
    }
    case DiskRowAction::remove:
        break;
    }
    // Deletes nothing by itself: it only marks the item in the model, and the deletion waits for
    // Confirm on the rebuilt row.
    KitButton* remove = secondaryButton(uiKey("Delete"), [this, id = row.id] {
        model_.pressDelete(id);
        scheduleRebuild();
    });
    remove->setEnabled(row.removeEnabled);
    return remove;
}

QWidget* DiskTabView::purgeCard() {
    QHBoxLayout* layout = bareLayout<QHBoxLayout>(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(sheetLabel(uiKey("Purge disk buffer cache"), 12, 500, palette::cream));
    texts->addWidget(sheetLabel(uiKey("Runs /usr/sbin/purge with one administrator prompt. It does not free app memory; macOS has no API for that."),
                           10, 400, palette::slate, true));
    layout->addLayout(texts, 1);
    // Top alignment keeps the button at its own height beside the title when the description wraps
    // onto more lines.
    layout->addWidget(secondaryButton(uiKey("Purge…"), [this] { askPurge(); }), 0, Qt::AlignTop);
    QWidget* content = widgetWith(layout);
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return new Card(content);
}

void DiskTabView::askPurge() {
    model_.askPurge();
    // The confirmed action captures the blockers and the executor, not the view, so both must
    // outlive the dialog.
    question_ = ConfirmDialog::open(
        *window(), uiString(uiKey("Purge disk buffer cache?")),
        uiString(uiKey("macOS asks for an administrator password once. purge empties the disk buffer cache; it does not touch anonymous memory or swap, and it does not make apps use less RAM.")),
        uiString(uiKey("Purge")),
        [&blockers = blockers_, &executor = workload_.executor()] { spawn(executor, blockers.purgeCaches()); });
    // Finished is sent whether the question was accepted or rejected, so the model learns of
    // either. Connecting here relies on open returning while the question is still up.
    connect(question_, &QDialog::finished, this, [this] { model_.purgeQuestionClosed(); });
}

} // namespace qvn
