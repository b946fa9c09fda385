#pragma once
// One view drawn from a fixture, as the snapshot tool and the tests build
// it: an AppState made on a temporary configuration folder with a private,
// unused helper socket, the windowless frost overlay and a manual executor,
// its wall clock fixed at the fixture's "now". Nothing is started and no
// helper is contacted. The fixture's part fields are applied, the executor
// runs until idle, and the view sits under a kit root with the fixture's
// environment.

#include "QuorvaneApp/Snap/Fixture/SnapFixture.hpp"
#include "QVNCore/Async/ManualExecutor.hpp"

#include <QImage>
#include <QSize>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace qvn {

class AppState;

struct SnapRequest {
    SnapFixture fixture;
    // The view to draw; the fixture's snapView when empty.
    std::string view;
    // The bundle whose resources the views read.
    std::optional<std::filesystem::path> bundle;
};

class SnapScene {
public:
    // Throws FixtureError for an unknown view or a bad member.
    explicit SnapScene(const SnapRequest& request);
    ~SnapScene();
    SnapScene(const SnapScene&) = delete;
    SnapScene& operator=(const SnapScene&) = delete;

    QWidget& root() const { return *root_; }
    AppState& state() const { return *state_; }

    // Lays the view out at `size` offscreen and draws it at rest; a view of
    // a fixed size is drawn at its own size.
    QImage render(QSize size);

private:
    std::filesystem::path folder_;
    ManualExecutor executor_;
    std::shared_ptr<AppState> state_;
    std::unique_ptr<QWidget> root_;
};

// Runs events until a pass moves, shows or hides no widget under `root`
// (at most a few dozen passes): a wrapped text learns its height only once
// its width is known, and a rebuilt page asks for layout again, so one pass
// leaves pieces stacked on each other.
void settleLayouts(QWidget& root);

// "WxH" with both at least 1, e.g. "900x1200".
std::optional<QSize> parseSnapSize(const std::string& text);

} // namespace qvn
