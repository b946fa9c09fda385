#include "QuorvaneApp/Snap/FrostDesktopSnap.hpp"

#include "QuorvaneApp/Views/Frost/IcePainting.hpp"
#include "QuorvaneApp/Views/Frost/QtFrostSurfaces.hpp"
#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/State/Frost/FrostOverlayController.hpp"
#include "QuorvaneApp/State/Frost/ScriptedFrostWorkspace.hpp"
#include "QuorvaneApp/State/Frost/ScriptedWindowList.hpp"
#include "QuorvaneApp/State/Kit/Palette.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"
#include "QVNCore/Async/ManualExecutor.hpp"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <unistd.h>

namespace qvn {
namespace {

// The name is kept beside the scripted window because only the painting uses it, as title bar
// text.
struct DesktopWindow {
    ScriptedWindow window;
    std::string name;
};

// Being noreturn lets rectOf and field end in this call without a return value. The member path
// gets the prefix "view.", as in "view.windows.frame".
[[noreturn]] void bad(const std::string& member, const std::string& shape) {
    throw FixtureError("\"view." + member + "\" must be " + shape);
}

// Callers pass a null value for a missing member, which fails the array test, so a rectangle is
// required wherever this is used.
Rect rectOf(const nlohmann::json& value, const std::string& member) {
    if (!value.is_array() || value.size() != 4 ||
        !std::all_of(value.begin(), value.end(), [](const auto& n) { return n.is_number(); })) {
        bad(member, "[x, y, width, height]");
    }
    return {value[0].get<double>(), value[1].get<double>(), value[2].get<double>(), value[3].get<double>()};
}

// Only an absent key gives the fallback. A key that is present with null or another type is
// reported as an error.
template <class T>
T field(const nlohmann::json& object, const char* key, T fallback, const std::string& member) {
    if (!object.contains(key)) return fallback;
    try {
        return object[key].get<T>();
    } catch (const nlohmann::json::exception&) {
        bad(member + "." + key, "of another type");
    }
}

std::vector<pid_t> pidsOf(const nlohmann::json& object, const std::string& member) {
    return field<std::vector<pid_t>>(object, "pids", {}, member);
}

// Keeps the order of the list, front-most first, which the painting relies on. Windows are
// numbered from 1 in that order, so each number is distinct.
std::vector<DesktopWindow> windowsOf(const nlohmann::json& viewState) {
    std::vector<DesktopWindow> windows;
    std::int64_t number = 0;
    for (const nlohmann::json& entry : viewState.value("windows", nlohmann::json::array())) {
        if (!entry.is_object()) bad("windows", "a list of objects");
        ScriptedWindow window{field<pid_t>(entry, "pid", 0, "windows"), rectOf(entry.value("frame", nlohmann::json()), "windows.frame"),
                              ++number, field<bool>(entry, "onScreen", true, "windows")};
        windows.push_back({window, field<std::string>(entry, "name", "", "windows")});
    }
    return windows;
}

// The frozen flag is set here whatever the view state says. Each origin gets an empty chain and a
// count of 1, since the view state has no keys for them.
SampledApp frozenOf(const nlohmann::json& viewState) {
    const nlohmann::json frozen = viewState.value("frozen", nlohmann::json::object());
    SampledApp app;
    app.name = field<std::string>(frozen, "name", "", "frozen");
    app.kind = field<std::string>(frozen, "kind", "app", "frozen");
    app.pids = pidsOf(frozen, "frozen");
    app.frozen = true;
    for (const nlohmann::json& origin : frozen.value("origins", nlohmann::json::array())) {
        if (!origin.is_object()) bad("frozen.origins", "a list of objects");
        app.origins.push_back({field<std::string>(origin, "name", "", "frozen.origins"),
                               field<std::string>(origin, "kind", "app", "frozen.origins"),
                               {}, 1, pidsOf(origin, "frozen.origins")});
    }
    return app;
}

std::vector<FrostScreen> screensOf(const nlohmann::json& viewState) {
    // Without screens there is one of 1280 by 800 whose visible part is 775 high from the bottom,
    // leaving 800 - 775 = 25 at the top. An empty list is different: it gives no screens at all.
    if (!viewState.contains("screens")) return {{{0, 0, 1280, 800}, {0, 0, 1280, 775}}};
    std::vector<FrostScreen> screens;
    for (const nlohmann::json& entry : viewState["screens"]) {
        if (!entry.is_object()) bad("screens", "a list of objects");
        screens.push_back({rectOf(entry.value("frame", nlohmann::json()), "screens.frame"),
                           rectOf(entry.value("visibleFrame", nlohmann::json()), "screens.visibleFrame")});
    }
    return screens;
}

std::optional<FrostFrontApp> frontOf(const nlohmann::json& viewState) {
    if (!viewState.contains("frontmost")) return std::nullopt;
    const nlohmann::json& front = viewState["frontmost"];
    return FrostFrontApp{field<pid_t>(front, "pid", 0, "frontmost"), field<std::string>(front, "name", "", "frontmost")};
}

QColor windowColour(std::size_t index) {
    // Four colours used in turn, so the window at index 4 has the colour of the one at index 0.
    // Neighbours in the list always differ.
    static const QColor colours[] = {QColor(214, 222, 234), QColor(190, 204, 222), QColor(228, 214, 196),
                                     QColor(200, 222, 206)};
    return colours[index % std::size(colours)];
}

class FrostDesktop final : public QWidget {
public:
    FrostDesktop(AppState& state, const nlohmann::json& viewState)
        : windows_(windowsOf(viewState)), screens_(screensOf(viewState)) {
        auto list = std::make_shared<ScriptedWindowList>();
        std::vector<ScriptedWindow> scripted;
        for (const DesktopWindow& window : windows_) scripted.push_back(window.window);
        list->setWindows(std::move(scripted));
        auto workspace = std::make_shared<ScriptedFrostWorkspace>(::getpid());
        workspace->setFront(frontOf(viewState));
        auto surfaces = std::make_shared<QtFrostSurfaceFactory>(true);
        // Set before show(), so that windows made while showing are recorded. The callback
        // captures this widget, so it must not run after the widget is gone.
        surfaces->setMade([this](QWidget& window) { overlay_.push_back(&window); });
        const SessionControl& session = state.session();
        // The effect and visibility hooks read the configuration each time they are called,
        // through a reference to the session, so the AppState has to outlive the controller. No
        // animation is used, because a picture is taken of one moment.
        FrostOverlay::Hooks hooks{[&session] { return session.config().value().frostEffect; },
                                  [&session] { return session.config().value().frostVisibility; },
                                  [] { return FrostAnimation::none; }, [](const std::string&) {}};
        controller_ = std::make_unique<FrostOverlayController>(
            executor_, std::move(hooks),
            FrostOverlayController::World{list, std::make_shared<ScriptedScreens>(screens_), workspace, surfaces});
        controller_->show(frozenOf(viewState));
    }

    ~FrostDesktop() override {
        // The controller goes first, while the other members still exist. Sending the deferred
        // deletes then destroys widgets released with deleteLater() now, without waiting for an
        // event loop that may not run again.
        controller_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), toQColor(palette::background));
        paintScreens(painter);
        // Counts down so that index 0, the front-most window, is painted last and lies on top.
        // With three windows i is 2, 1, 0; with none the test fails at once and the unsigned index
        // is never used.
        for (std::size_t i = windows_.size(); i-- > 0;) paintWindow(painter, windows_[i], i);
        for (const QPointer<QWidget>& window : overlay_) {
            // The overlay windows are separate widgets, so each is rendered into this picture at
            // its own position. Passing DrawChildren alone leaves out the window background, which
            // would otherwise cover the desktop beneath.
            if (window && window->isVisible()) window->render(&painter, window->pos(), QRegion(), QWidget::DrawChildren);
        }
    }

private:
    void paintScreens(QPainter& painter) {
        // Screen frames have y pointing up from the primary's bottom edge, so its height is needed
        // to turn them into Qt's y-down coordinates. The first screen is taken as the primary.
        const double primaryHeight = screens_.empty() ? 0 : screens_.front().frame.height;
        for (const FrostScreen& screen : screens_) {
            const QRect frame = qtFrame(screen.frame, primaryHeight);
            const QRect visible = qtFrame(screen.visibleFrame, primaryHeight);
            painter.fillRect(frame, QColor(36, 52, 78));
            // The menu bar strip fills the gap between the two top edges. For the default screen
            // that is 25 - 0 = 25 high.
            painter.fillRect(QRect(frame.left(), frame.top(), frame.width(), visible.top() - frame.top()),
                             QColor(58, 70, 92));
        }
    }

    void paintWindow(QPainter& painter, const DesktopWindow& window, std::size_t index) {
        if (!window.window.onScreen) return;
        // Window bounds already have y pointing down from the top left, so they need no flip,
        // unlike the screens.
        const QRectF frame = iceQRect(window.window.bounds);
        painter.fillRect(frame, windowColour(index));
        painter.fillRect(QRectF(frame.x(), frame.y(), frame.width(), 24), windowColour(index).darker(115));
        painter.setPen(QColor(50, 60, 76));
        // A one-pixel outline reaches one pixel past the rectangle's width and height, so
        // shrinking by 1 keeps it inside the frame.
        painter.drawRect(frame.adjusted(0, 0, -1, -1));
        painter.drawText(QRectF(frame.x() + 10, frame.y(), frame.width() - 20, 24), Qt::AlignVCenter,
                         QString::fromStdString(window.name));
    }

    // The controller's melt timer; nothing runs it in a still picture.
    ManualExecutor executor_;
    std::vector<DesktopWindow> windows_;
    std::vector<FrostScreen> screens_;
    // Weak pointers: the controller's side may delete these windows at any time, and an entry then
    // reads as null and is skipped in painting.
    std::vector<QPointer<QWidget>> overlay_;
    // Declared last, so even without the explicit reset it would be destroyed before the executor
    // and the lists above.
    std::unique_ptr<FrostOverlayController> controller_;
};

} // namespace

// These names have to match the keys looked up by windowsOf, frozenOf, screensOf and frontOf.
std::map<std::string, FixtureKind> frostDesktopSnapKeys() {
    return {{"windows", FixtureKind::array},
            {"frozen", FixtureKind::object},
            {"screens", FixtureKind::array},
            {"frontmost", FixtureKind::object}};
}

QWidget* makeFrostDesktopSnap(AppState& state, const nlohmann::json& viewState) {
    return new FrostDesktop(state, viewState);
}

} // namespace qvn
