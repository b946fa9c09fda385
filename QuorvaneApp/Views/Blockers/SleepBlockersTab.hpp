#pragma once
// The dashboard's Sleep blockers tab: the power assertions other processes
// hold, in a table with a Stop or Quit for caffeinate and regular apps, the
// time the list was read and why the list is read-only. Refresh reads the
// list again; a Stop or Quit asks first and then ends the blocker through
// the part. The tab reads nothing itself and rebuilds once per pass of the
// event loop after the list or its time changed.

#include "QuorvaneApp/State/BlockerAction.hpp"
#include "QuorvaneApp/State/Blockers/PendingBlocker.hpp"
#include "QuorvaneApp/State/Blockers/SleepBlockersModel.hpp"
#include "QuorvaneApp/Views/Kit/ConfirmDialog.hpp"
#include "QuorvaneApp/Views/Kit/OncePerPass.hpp"
#include "QVNCore/Async/Subscription.hpp"

#include <QPointer>
#include <QScrollArea>

#include <vector>

namespace qvn {

class BlockersAndDisk;

class SleepBlockersTab final : public QScrollArea {
public:
    // `blockers` outlives the tab. `actionFor` decides each row's button.
    explicit SleepBlockersTab(BlockersAndDisk& blockers, BlockerActionFor actionFor = blockerAction,
                              QWidget* parent = nullptr);
    ~SleepBlockersTab() override;

    const PendingBlocker& pending() const { return pending_; }
    // The open Stop or Quit question, or null.
    ConfirmDialog* question() const { return question_; }

private:
    void scheduleRebuild();
    void rebuild();
    QWidget* heading(const SleepBlockersView& view);
    QWidget* table(const SleepBlockersView& view);
    QWidget* row(const BlockerRow& row);
    void ask(const SleepAssertion& record);

    BlockersAndDisk& blockers_;
    BlockerActionFor actionFor_;
    PendingBlocker pending_;
    QWidget* content_;
    QWidget* body_ = nullptr;
    OncePerPass rebuildSoon_{*this, [this] { rebuild(); }};
    QPointer<ConfirmDialog> question_;
    std::vector<Subscription> subscriptions_;
};

} // namespace qvn
