/*
 * Builds the pages that show the segmented control, the mascot and the window buttons from a
 * fixture's view state. Each make function falls back to a default for an absent member and lets a
 * FixtureError out for an unlisted enum name, and fills a column obtained from page(). The page
 * has no parent, so the caller owns it with everything laid out in it. The key functions declare
 * the top-level members, which SnapScene passes to checkViewState before it calls a make function.
 */
#include "QuorvaneApp/Snap/KitSnapViews.hpp"

#include "QuorvaneApp/State/AppContext.hpp"
#include "QuorvaneApp/State/Kit/GlassTrafficLightsLook.hpp"
#include "QuorvaneApp/Views/Kit/GlassTrafficLights.hpp"
#include "QuorvaneApp/Views/Kit/KitRoot.hpp"
#include "QuorvaneApp/Views/Kit/LiquidSegmentedControl.hpp"
#include "QuorvaneApp/Views/Kit/MacMascotView.hpp"
#include "QuorvaneApp/Views/Kit/SegmentedControl.hpp"

#include <nlohmann/json.hpp>

#include <QPainter>
#include <QVBoxLayout>

namespace qvn {
namespace {

QWidget* page(QVBoxLayout*& column) {
    auto* widget = new QWidget;
    widget->setAutoFillBackground(true);
    column = new QVBoxLayout(widget);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    return widget;
}

// The key is looked up first because operator[] on a const json object must not meet a missing
// key. The value must already be text, as get<std::string> throws a json error, not a
// FixtureError, for other kinds.
template <typename Enum>
Enum parsed(const nlohmann::json& viewState, const std::string& key, Enum fallback) {
    if (!viewState.contains(key)) return fallback;
    const auto value = parseEnum<Enum>(viewState[key].get<std::string>());
    if (!value) throw FixtureError("\"view." + key + "\" must be one of its listed values");
    return *value;
}

struct SegmentedState {
    std::vector<std::string> options{"Status", "Timer", "Workload"};
    std::string value = "Timer";
    bool compact = false;
};

// Overwrites only the members given, so {"compact": true} keeps the three options and "Timer". The
// declared keys cover just the outer object, so the names and kinds inside it are checked here.
SegmentedState segmentedState(const nlohmann::json& viewState) {
    SegmentedState state;
    if (!viewState.contains("segmented")) return state;
    for (const auto& [name, value] : viewState["segmented"].items()) {
        const std::string member = "view.segmented." + name;
        if (name == "options") {
            expectKind(value, FixtureKind::array, member);
            // A given list replaces the defaults: two options leave two, not five.
            state.options.clear();
            for (const auto& option : value) {
                expectKind(option, FixtureKind::text, member);
                state.options.push_back(option.get<std::string>());
            }
        } else if (name == "value") {
            expectKind(value, FixtureKind::text, member);
            state.value = value.get<std::string>();
        } else if (name == "compact") {
            expectKind(value, FixtureKind::boolean, member);
            state.compact = value.get<bool>();
        } else {
            throw FixtureError("unknown member \"" + member + "\"");
        }
    }
    return state;
}

// The buttons at their size, and eight times larger below them to look at.
class Magnified final : public QWidget {
public:
    // The source's size is read once, here, so the source must have its size by now.
    explicit Magnified(QWidget& source) : source_(source) {
        setFixedSize(source.size() * kScale);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Drawn again at the larger scale rather than blown up.
        QPixmap pixmap(size());
        // A 60 by 20 source gives a pixmap of 480 by 160 pixels; at ratio 8 it measures 60 by 20
        // again, so the source fills it and paints with eight times the detail.
        pixmap.setDevicePixelRatio(kScale);
        pixmap.fill(Qt::transparent);
        source_.render(&pixmap);
        painter.drawPixmap(rect(), pixmap);
    }

private:
    static constexpr int kScale = 8;
    // Not owned, and read at every paint, so it has to live as long as this widget is drawn.
    QWidget& source_;
};

} // namespace

std::map<std::string, FixtureKind> segmentedSnapKeys() { return {{"segmented", FixtureKind::object}}; }

// The fixture's choice as a normal control across the page and a compact
// one at half its width, where long captions shrink and elide.
QWidget* makeSegmentedSnap(const nlohmann::json& viewState) {
    const SegmentedState state = segmentedState(viewState);
    QVBoxLayout* column = nullptr;
    QWidget* widget = page(column);
    // The fixture's choice comes first and its opposite second, so both forms appear whichever is
    // asked for.
    for (const bool compact : {state.compact, !state.compact}) {
        LiquidSegmentedControl<std::string> control(
            state.options, [](const std::string& option) { return uiKey(option); }, compact, widget);
        control.setValue(state.value);
        if (compact) control.widget()->setMaximumWidth(300);
        column->addWidget(control.widget());
    }
    column->addStretch();
    return widget;
}

std::map<std::string, FixtureKind> mascotSnapKeys() { return {{"mascot", FixtureKind::text}}; }

// Pellwick as the Status tab frames him, 440 wide.
QWidget* makeMascotSnap(const AppContext& context, const nlohmann::json& viewState) {
    const MascotState state = parsed(viewState, "mascot", MascotState::awake);
    std::optional<std::filesystem::path> resources;
    if (context.mainBundle()) resources = context.mainBundle()->resourcesFolder();
    QVBoxLayout* column = nullptr;
    QWidget* widget = page(column);
    column->addWidget(new MacMascotView(resources, state, 440));
    column->addStretch();
    return widget;
}

std::map<std::string, FixtureKind> glassButtonsSnapKeys() {
    return {{"hovered", FixtureKind::text}, {"keyWindow", FixtureKind::boolean}, {"macOS26", FixtureKind::boolean}};
}

// The buttons are their own root, as in the title band: low motion off, the
// user's Reduce transparency, the test as the fixture forces it.
QWidget* makeGlassButtonsSnap(const AppContext& context, const nlohmann::json& viewState) {
    QVBoxLayout* column = nullptr;
    QWidget* widget = page(column);
    column->setContentsMargins(0, 0, 20, 20);
    auto* buttons = new GlassTrafficLights({});
    // The values stand in the order SnapScene fills them: low motion, reduce transparency, the
    // glass test, reduce motion.
    setKitEnvironment(*buttons, {false, context.accessibilityDisplay().reduceTransparency,
                                 viewState.value("macOS26", false), false});
    buttons->showAsKeyWindow(viewState.value("keyWindow", true));
    // Without the member no pointer event is sent, so the fallback passed to parsed() is never
    // used here.
    if (viewState.contains("hovered")) {
        buttons->pointerEntered(parsed(viewState, "hovered", TrafficLightKind::close));
    }
    column->addWidget(buttons);
    auto* magnified = new Magnified(*buttons);
    column->addWidget(magnified);
    // A box layout centres a fixed-size widget that has no alignment.
    column->setAlignment(magnified, Qt::AlignLeft);
    column->addStretch();
    return widget;
}

} // namespace qvn
