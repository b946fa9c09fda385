#pragma once
// The menu-bar popover's content: the mascot and status, the countdown ring,
// the session grid, the banners, the display and Low Power rows, the frozen
// apps and the footer. It reads the parts' published fields and rebuilds
// once per pass of the event loop after any of them changed; a countdown
// step only repaints the ring and the titles. Content taller than the
// popup scrolls without bars. Buttons start their action and never wait
// for it, so an action outlives a closed popup.

#include "QuorvaneApp/State/StatusMenuModel.hpp"
#include "QuorvaneApp/Views/Kit/OncePerPass.hpp"
#include "QVNCore/Async/Subscription.hpp"
#include "QVNCore/KeepAwake/SessionSnapshot.hpp"

#include <QScrollArea>

#include <functional>
#include <vector>

class QLabel;

namespace qvn {

class CountdownRing;
class SessionControl;
class WorkloadControl;

class PopoverView final : public QScrollArea {
public:
    // The parts outlive the view; `requestQuit` runs the app's quit.
    PopoverView(SessionControl& session, WorkloadControl& workload, std::vector<SessionPreset> presets,
                std::function<void()> requestQuit, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // Whether the content is taller than the view and scrolls.
    bool scrolls() const;
    CountdownRing& ring() const { return *ring_; }

private:
    void scheduleRebuild();
    void rebuild();
    void followSnapshot(const SessionSnapshot& snapshot);
    QWidget* header(const struct PopoverModel& model);
    QWidget* grid(const struct PopoverModel& model);
    QWidget* displayBlock(const struct PopoverModel& model);
    QWidget* frozenBlock(const struct FrozenBlock& block);
    QWidget* footer(const struct PopoverModel& model);

    SessionControl& session_;
    WorkloadControl& workload_;
    std::vector<SessionPreset> presets_;
    std::function<void()> requestQuit_;
    QWidget* content_;
    QWidget* body_ = nullptr;
    CountdownRing* ring_;
    QLabel* title_ = nullptr;
    SessionSnapshot built_;
    OncePerPass rebuildSoon_{*this, [this] { rebuild(); }};
    std::vector<Subscription> subscriptions_;
};

} // namespace qvn
