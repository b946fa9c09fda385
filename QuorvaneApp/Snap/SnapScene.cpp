#include "QuorvaneApp/Snap/SnapScene.hpp"

#include "QuorvaneApp/Snap/SnapViews.hpp"
#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/Snap/Fixture/EmptyWorkspace.hpp"
#include "QuorvaneApp/Snap/Fixture/PartFixtureFields.hpp"
#include "QuorvaneApp/Views/Kit/KitRoot.hpp"

#include <QAbstractAnimation>
#include <QApplication>
#include <QWidget>

#include <charconv>
#include <utility>
#include <vector>
#include <cstdlib>

namespace qvn {
namespace {

namespace fs = std::filesystem;

// What a drawn view must not reach: power, apps, the front app, the
// feedback server and the temperature sensor read as absent, and nothing
// outside the scene's folder is written.
class ACPower final : public PowerReading {
public:
    Task<PowerSnapshot> snapshot() override { co_return PowerSnapshot{true, std::nullopt}; }
};

// The fixture's "now", or the first moment of 2026.
constexpr double kDefaultNow = 1767225600;

fs::path makeFolder() {
    std::string pattern = (fs::temp_directory_path() / "qvn-snap-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw FixtureError("cannot make a temporary folder");
    return pattern;
}

AppEnvironment sceneEnvironment(ManualExecutor& executor, const fs::path& folder, const SnapRequest& request) {
    const double now = request.fixture.now.value_or(kDefaultNow);
    const platform::AccessibilityDisplay display{request.fixture.reduceMotion, request.fixture.reduceTransparency};
    AppEnvironment environment;
    environment.executor = &executor;
    environment.helperSocketPath = (folder / "helper.sock").string();
    fs::create_directories(folder / "config");
    environment.configURL = folder / "config" / "config.json";
    environment.clock = [now] {
        return WallTime{} + std::chrono::duration_cast<WallTime::duration>(std::chrono::duration<double>(now));
    };
    environment.sessionTicks = false;
    environment.power = std::make_shared<ACPower>();
    environment.appListing = std::make_shared<NoRunningApps>();
    environment.variables = [](const std::string&) { return std::optional<std::string>(); };
    environment.systemLowPowerMode = [] { return false; };
    environment.accessibilityDisplay = [display] { return display; };
    environment.samplerContextBase = std::shared_ptr<Executor>(std::shared_ptr<Executor>(), &executor);
    environment.taskpolicy = std::make_shared<TaskpolicyRunner>(executor);
    environment.frontApps = std::make_shared<NoFrontApp>();
    environment.feedbackTransport = [](HTTPRequest) -> Task<HTTPResponse> { co_return HTTPResponse{}; };
    environment.openTemperatureSensor = [] { return std::unique_ptr<TemperatureReading>(); };
    if (request.bundle) environment.mainBundle = MainBundle(*request.bundle);
    return environment;
}

// Where every widget under `root` stands, and whether it shows.
std::vector<std::pair<QRect, bool>> placement(const QWidget& root) {
    std::vector<std::pair<QRect, bool>> places;
    for (const QWidget* widget : root.findChildren<QWidget*>()) places.emplace_back(widget->geometry(), widget->isVisible());
    return places;
}

// Brings every running animation under `root` that has an end to that end,
// so a view is drawn at rest (a page stepped to by the fixture has faded
// in); endless ones, such as spinners, go on.
void finishAnimations(QWidget& root) {
    for (QAbstractAnimation* animation : root.findChildren<QAbstractAnimation*>()) {
        const bool endless = animation->totalDuration() < 0;
        if (animation->state() == QAbstractAnimation::Running && !endless) {
            animation->setCurrentTime(animation->totalDuration());
        }
    }
}

const SnapView& viewOf(const SnapRequest& request) {
    const std::string name = request.view.empty() ? request.fixture.snapView.value_or("") : request.view;
    if (name.empty()) throw FixtureError("no view named: give --view or the member \"snapView\"");
    const SnapView* view = findSnapView(name);
    if (view == nullptr) throw FixtureError("unknown view \"" + name + "\"");
    return *view;
}

} // namespace

SnapScene::SnapScene(const SnapRequest& request) : folder_(makeFolder()) {
    try {
        const SnapView& view = viewOf(request);
        checkViewState(request.fixture.view, view.viewKeys);
        state_ = AppState::make(sceneEnvironment(executor_, folder_, request));
        applyPartFields(*state_, request.fixture.partFields);
        executor_.runUntilIdle();
        root_.reset(view.make(*state_, request.fixture.view));
        const platform::AccessibilityDisplay display = state_->context().accessibilityDisplay();
        const KitEnvironment environment{request.fixture.lowMotion, display.reduceTransparency,
                                         request.fixture.systemGlass, display.reduceMotion};
        setKitEnvironment(*root_, environment);
    } catch (...) {
        root_.reset();
        state_.reset();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
        throw;
    }
}

SnapScene::~SnapScene() {
    root_.reset();
    state_.reset();
    executor_.runUntilIdle();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

QImage SnapScene::render(QSize size) {
    root_->setAttribute(Qt::WA_DontShowOnScreen);
    root_->resize(size);
    root_->show();
    settleLayouts(*root_);
    finishAnimations(*root_);
    settleLayouts(*root_);
    // A sheet of a fixed size is drawn at that size, as its window shows
    // it; any other view fills `size` and is cut at its edges when its
    // layout needs more.
    const bool fixed = root_->minimumSize() == root_->maximumSize();
    return root_->grab(QRect(QPoint(), fixed ? root_->size() : size)).toImage();
}

void settleLayouts(QWidget& root) {
    constexpr int kMostPasses = 40;
    auto before = placement(root);
    for (int pass = 0; pass < kMostPasses; ++pass) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        auto after = placement(root);
        if (after == before) return;
        before = std::move(after);
    }
}

std::optional<QSize> parseSnapSize(const std::string& text) {
    const auto cross = text.find('x');
    if (cross == std::string::npos) return std::nullopt;
    int width = 0;
    int height = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    const auto first = std::from_chars(begin, begin + cross, width);
    const auto second = std::from_chars(begin + cross + 1, end, height);
    if (first.ec != std::errc{} || first.ptr != begin + cross || second.ec != std::errc{} || second.ptr != end) {
        return std::nullopt;
    }
    if (width < 1 || height < 1) return std::nullopt;
    return QSize(width, height);
}

} // namespace qvn
