/*
 * Shows the session and the frozen programs in a scrollable column that is thrown away and rebuilt
 * when its inputs change. A rebuild gathers the current values into PopoverInputs, has
 * popoverModel() decide what to show, and makes widgets from the result. Steps of the countdown
 * take a shorter path that touches only the ring and the title. Clicks go to the session, the
 * workload or the shell and leave the widgets alone; the view catches up through its
 * subscriptions. The ring alone is carried over from one body to the next.
 */
#include "QuorvaneApp/Views/Popover/PopoverView.hpp"

#include "QuorvaneApp/Views/Kit/Fonts.hpp"
#include "QuorvaneApp/State/Popover/PopoverModel.hpp"
#include "QuorvaneApp/State/SessionControl.hpp"
#include "QuorvaneApp/State/SymbolName.hpp"
#include "QuorvaneApp/State/WorkloadControl.hpp"
#include "QuorvaneApp/Views/Kit/Symbols.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"
#include "QuorvaneApp/Views/Kit/BannerView.hpp"
#include "QuorvaneApp/Views/Kit/KitButton.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"
#include "QuorvaneApp/Views/Kit/KitRootBinding.hpp"
#include "QuorvaneApp/Views/Kit/KitPieces.hpp"
#include "QuorvaneApp/Views/Kit/SessionFields.hpp"
#include "QuorvaneApp/Views/Kit/StatusDot.hpp"
#include "QuorvaneApp/Views/Kit/SwitchToggle.hpp"
#include "QuorvaneApp/Views/Timer/CountdownRing.hpp"
#include "QVNCore/Async/Detached.hpp"

#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>

namespace qvn {
namespace {

// Runs its action when the watched widget is clicked.
class BannerTap final : public QObject {
public:
    // The filter is a child of the widget it watches, so it goes with that widget and needs no
    // other owner.
    BannerTap(QWidget& watched, std::function<void()> action) : QObject(&watched), action_(std::move(action)) {
        watched.installEventFilter(this);
    }

protected:
    // Acts on the release and consumes it; other events pass through. The timer is tied to the
    // watched widget, so the action is dropped if that widget goes first.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonRelease) return false;
        // The action may delete the watched widget: after this event.
        QTimer::singleShot(0, this->parent(), action_);
        return true;
    }

private:
    std::function<void()> action_;
};

// The frozen block's panel: filled, outlined, corner radius 10.
class FrozenPanel final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { paintRoundedPanel(*this, palette::panel, palette::border, 10); }
};

KitButton* popoverButton(const UIText& label) { return new KitButton(ButtonRole::secondary, uiString(label)); }

QString mascotFile(const SessionControl& session, std::string_view name) {
    const auto& bundle = session.context().mainBundle();
    // Without a bundle the path is empty, the picture fails to load, and header() falls back to
    // the symbol.
    if (!bundle) return {};
    return QString::fromStdString((bundle->resourcesFolder() / "Pellwick" / (std::string(name) + ".png")).string());
}

} // namespace

PopoverView::PopoverView(SessionControl& session, WorkloadControl& workload, std::vector<SessionPreset> presets,
                         std::function<void()> requestQuit, QWidget* parent)
    : QScrollArea(parent), session_(session), workload_(workload), presets_(std::move(presets)),
      requestQuit_(std::move(requestQuit)), content_(new QWidget) {
    setObjectName(QStringLiteral("popoverView"));
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setFixedWidth(static_cast<int>(kPopoverWidth));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, toQColor(palette::background));
    setPalette(colours);
    viewport()->setAutoFillBackground(false);
    content_->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(content_);
    stack->setContentsMargins(0, 0, 0, 0);
    setWidget(content_);
    // Made once, outside the body, so that it survives each rebuild.
    ring_ = new CountdownRing(*content_, content_);
    // followSnapshot() uses both the ring and built_, so they are ready before anything is
    // subscribed.
    built_ = session_.snapshot().value();
    ring_->setSnapshot(built_);

    const auto later = [this](const auto&) { scheduleRebuild(); };
    subscriptions_ = followSessionFields(
        session_, [this](const SessionSnapshot& snapshot) { followSnapshot(snapshot); }, [this] { scheduleRebuild(); });
    // The two fields that followSessionFields() does not cover. Their values are ignored here too,
    // because rebuild() reads everything afresh.
    subscriptions_.push_back(session_.context().banner().subscribe(later));
    subscriptions_.push_back(workload_.frozenNames().subscribe(later));
    rebuild();
    new KitRootBinding(*this, session_);
}

QSize PopoverView::sizeHint() const {
    // The height of the whole content, so a window that follows the hint needs no scrolling.
    return {static_cast<int>(kPopoverWidth), content_->sizeHint().height()};
}

// The scroll bars are never shown, but their range still tells whether the content is taller than
// the view.
bool PopoverView::scrolls() const { return verticalScrollBar()->maximum() > 0; }

// While the kind stays the same, only the ring and the title are updated, which keeps the buttons
// in place under the pointer. A new kind can change the cells and texts, so it asks for a rebuild.
void PopoverView::followSnapshot(const SessionSnapshot& snapshot) {
    ring_->setSnapshot(snapshot);
    if (snapshot.kind == built_.kind) {
        title_->setText(QString::fromStdString(session_.statusTitle()));
        return;
    }
    scheduleRebuild();
}

void PopoverView::scheduleRebuild() {
    rebuildSoon_.request();
}

void PopoverView::rebuild() {
    // Records the snapshot the widgets are about to be made from; followSnapshot() compares later
    // ones with it.
    built_ = session_.snapshot().value();
    PopoverInputs inputs;
    inputs.snapshot = built_;
    inputs.sessionBusy = session_.context().busy().contains("session");
    inputs.statusTitle = session_.statusTitle();
    inputs.batteryWarning = session_.batteryWarning();
    inputs.helperError = session_.helperError().value();
    inputs.banner = session_.context().banner().value();
    inputs.keepDisplayAwake = session_.config().value().keepDisplayAwake;
    inputs.lowPowerMode = session_.lowPowerMode().value();
    inputs.frozenNames = workload_.frozenNames().value();
    inputs.version = session_.context().appVersionString();
    const PopoverModel model = popoverModel(inputs, presets_);

    // The ring sits in the old body after the first build, and deleting that body would delete the
    // ring as well. It has to be moved out first.
    ring_->setParent(content_);
    // Takes the old buttons, banners and title label along. title_ dangles from here until
    // header() sets it again, so nothing in between may use it.
    delete body_;
    body_ = new QWidget(content_);
    auto* stack = new QVBoxLayout(body_);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(14);
    stack->addWidget(header(model));
    stack->addWidget(ring_, 0, Qt::AlignHCenter);
    stack->addWidget(grid(model));
    for (const PopoverBanner& shown : model.banners) {
        auto* banner = new BannerView(uiString(shown.text), shown.tone);
        // Clearing the banner leads, through the subscription, to a rebuild that deletes this very
        // widget.
        if (shown.dismissible) new BannerTap(*banner, [this] { session_.context().clearBanner(); });
        stack->addWidget(banner);
    }
    stack->addWidget(displayBlock(model));
    if (model.frozen) stack->addWidget(frozenBlock(*model.frozen));
    stack->addWidget(footer(model));
    content_->layout()->addWidget(body_);
    // Qt does not show a child at once when it is created under a visible parent, and changing the
    // ring's parent hid it; both are therefore shown explicitly.
    body_->show();
    ring_->show();
    ring_->placeCanvas();
    // Banners and the frozen block change the height, so the surrounding layout must ask for the
    // size hint again.
    updateGeometry();
}

QWidget* PopoverView::header(const PopoverModel& model) {
    auto* widget = new QWidget;
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* mascot = new QLabel;
    mascot->setObjectName(QStringLiteral("popoverMascot"));
    mascot->setFixedSize(34, 26);
    mascot->setAlignment(Qt::AlignCenter);
    const QPixmap picture(mascotFile(session_, model.mascot));
    // Covers a missing bundle as well as a missing or unreadable file. The symbol is drawn at the
    // screen's pixel ratio to stay sharp.
    if (picture.isNull()) {
        mascot->setPixmap(symbolPixmap(model.fallbackSymbol, 18, toQColor(model.fallbackColour), devicePixelRatioF()));
    } else {
        mascot->setPixmap(picture.scaled(34 * 2, 26 * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        mascot->setScaledContents(false);
    }
    layout->addWidget(mascot);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    // Kept in a member so that followSnapshot() can change the text without a rebuild.
    title_ = textLabel(uiString(model.title), 15, 600, palette::cream);
    titles->addWidget(title_);
    titles->addWidget(textLabel(uiString(model.subtitle), 11, 400, palette::slate));
    layout->addLayout(titles, 1);
    layout->addWidget(new StatusDot(model.active), 0, Qt::AlignVCenter);
    return widget;
}

QWidget* PopoverView::grid(const PopoverModel& model) {
    auto* widget = new QWidget;
    auto* layout = new QGridLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (std::size_t index = 0; index < model.cells.size(); ++index) {
        const PopoverCell& cell = model.cells[index];
        KitButton* cellButton = popoverButton(cell.title);
        cellButton->setEnabled(cell.enabled);
        // A small minimum lets long captions give way to the popover's fixed width instead of
        // pushing the columns apart.
        cellButton->setMinimumWidth(10);
        cellButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The cell is captured by value because the model is local to rebuild() and gone by the
        // time of a click. With the button as context, the connection ends when the button is
        // deleted.
        QObject::connect(cellButton, &QAbstractButton::clicked, cellButton, [this, cell] {
            MainExecutor& executor = session_.context().executor();
            switch (cell.action) {
            // Each session call is handed to the executor and the click returns at once. Only a
            // timed start uses the cell's seconds.
            case PopoverAction::start: spawn(executor, session_.start(cell.seconds)); break;
            case PopoverAction::startForever: spawn(executor, session_.startForever()); break;
            case PopoverAction::restore: spawn(executor, session_.restoreSleep()); break;
            }
        });
        // Three cells to a row: index 4 lands in row 1, column 1.
        layout->addWidget(cellButton, static_cast<int>(index / 3), static_cast<int>(index % 3));
    }
    return widget;
}

QWidget* PopoverView::displayBlock(const PopoverModel& model) {
    auto* widget = new QWidget;
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* display = bareLayout<QHBoxLayout>(10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(textLabel(uiString(uiKey("Keep display awake")), 12, 500, palette::cream));
    texts->addWidget(textLabel(uiString(uiKey("Screen stays on while sleep is disabled")), 10, 400, palette::slate));
    display->addLayout(texts, 1);
    auto* toggle = new SwitchToggle(model.keepDisplayAwake);
    // The switch draws no text of its own, so assistive tools need the label repeated here.
    toggle->setAccessibleName(uiString(uiKey("Keep display awake")));
    // Passes on the wish only. The switch moves when the changed configuration triggers a rebuild
    // with the new value.
    toggle->setOnChange([this](bool wanted) { session_.setKeepDisplayAwake(wanted); });
    display->addWidget(toggle, 0, Qt::AlignVCenter);
    layout->addLayout(display);

    // This row only reports: it has no control, and its last label names the place where the
    // setting is changed.
    auto* lowPower = bareLayout<QHBoxLayout>(8);
    lowPower->addWidget(textLabel(uiString(uiKey("Low Power Mode")), 12, 500, palette::cream));
    lowPower->addStretch();
    QLabel* state = textLabel(uiString(model.lowPower.text), 11, 600, model.lowPower.colour);
    state->setObjectName(QStringLiteral("lowPowerState"));
    lowPower->addWidget(state);
    lowPower->addWidget(textLabel(uiString(uiKey("System Settings → Battery")), 9, 400, palette::slate));
    layout->addLayout(lowPower);
    return widget;
}

// Lists the names the model chose to show, with one button for all and one for each. Neither kind
// removes a line itself; the lines go when the workload publishes new frozen names and the body is
// rebuilt.
QWidget* PopoverView::frozenBlock(const FrozenBlock& block) {
    auto* panel = new FrozenPanel;
    panel->setObjectName(QStringLiteral("frozenBlock"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    auto* top = bareLayout<QHBoxLayout>(6);
    top->addWidget(symbolLabel(symbolName("snowflake"), 12, palette::teal));
    top->addWidget(textLabel(uiString(block.count), 12, 600, palette::cream));
    top->addStretch();
    KitButton* all = popoverButton(uiKey("Unfreeze All"));
    QObject::connect(all, &QAbstractButton::clicked, all,
                     [this] { spawn(workload_.executor(), workload_.unfreezeAll()); });
    top->addWidget(all);
    layout->addLayout(top);
    for (const std::string& name : block.names) {
        auto* line = bareLayout<QHBoxLayout>(6);
        line->addWidget(textLabel(QString::fromStdString(name), 11, 400, palette::cream), 1);
        line->addSpacing(4);
        KitButton* unfreeze = popoverButton(uiKey("Unfreeze"));
        // The visible caption is the same on every line, so the name is added to tell the buttons
        // apart when they are read aloud.
        unfreeze->setAccessibleName(uiString(uiKey("Unfreeze")) + QStringLiteral(" ") + QString::fromStdString(name));
        // The name is copied into the handler, since the block it comes from does not outlive the
        // rebuild.
        QObject::connect(unfreeze, &QAbstractButton::clicked, unfreeze,
                         [this, name] { spawn(workload_.executor(), workload_.unfreeze(name)); });
        line->addWidget(unfreeze);
        layout->addLayout(line);
    }
    if (block.more) layout->addWidget(textLabel(uiString(*block.more), 9, 400, palette::slate));
    layout->addWidget(textLabel(uiString(block.hint), 9, 400, palette::slate, true));
    return panel;
}

QWidget* PopoverView::footer(const PopoverModel& model) {
    auto* widget = new QWidget;
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* open = new KitButton(ButtonRole::primary, uiString(uiKey("Open Dashboard")));
    QObject::connect(open, &QAbstractButton::clicked, open, [this] { session_.context().shell().openDashboard(); });
    layout->addWidget(open);
    // The button has an empty caption and shows a symbol label from a layout of its own. The
    // tooltip and the accessible name supply the words.
    auto* quit = new KitButton(ButtonRole::secondary, QString());
    quit->setToolTip(uiString(uiKey("Quit Quorvane")));
    quit->setAccessibleName(uiString(uiKey("Quit Quorvane")));
    auto* symbol = new QHBoxLayout(quit);
    symbol->setContentsMargins(10, 0, 10, 0);
    symbol->addWidget(symbolLabel(symbolName("power"), 12, palette::cream), 0, Qt::AlignCenter);
    QObject::connect(quit, &QAbstractButton::clicked, quit, [this] {
        // An empty std::function would throw when called, so a view made without a quit handler
        // ignores the click.
        if (requestQuit_) requestQuit_();
    });
    layout->addWidget(quit);
    // Pushes the version to the right edge.
    layout->addStretch();
    layout->addWidget(textLabel(uiString(model.version), 9, 400, palette::slate));
    return widget;
}

} // namespace qvn
