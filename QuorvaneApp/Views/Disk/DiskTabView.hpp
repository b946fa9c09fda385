#pragma once
// The dashboard's Disk tab: the data volume's usage card, the low-space
// warning, the cleanup rows with their two-step deletion and Finder
// buttons, and the purge card with its question. It reads the sample, the
// rows and the scanning flag, and rebuilds once per pass of the event loop
// after any of them changed. Controls start their action and never wait for
// it; outcomes show in the dashboard's banner.

#include "QuorvaneApp/State/Disk/DiskTabModel.hpp"
#include "QuorvaneApp/Views/Kit/ConfirmDialog.hpp"
#include "QuorvaneApp/Views/Kit/OncePerPass.hpp"
#include "QVNCore/Async/Subscription.hpp"

#include <QPointer>
#include <QScrollArea>

#include <vector>

namespace qvn {

class BlockersAndDisk;
class WorkloadControl;
class WorkspaceOpener;

class DiskTabView final : public QScrollArea {
public:
    // The parts and the opener outlive the tab.
    DiskTabView(BlockersAndDisk& blockers, WorkloadControl& workload, WorkspaceOpener& opener,
                QWidget* parent = nullptr);

    const DiskTabModel& model() const { return model_; }
    // As if "Delete" was pressed on the row of `id`.
    void showConfirming(const std::string& id);
    // The open purge question, or null.
    ConfirmDialog* purgeQuestion() const { return question_; }

private:
    void scheduleRebuild();
    void rebuild();
    QWidget* usageCard();
    QWidget* candidatesHeader();
    QWidget* candidateList();
    QWidget* candidateRow(const DiskRow& row);
    QWidget* actionArea(const DiskRow& row);
    QWidget* purgeCard();
    void askPurge();

    BlockersAndDisk& blockers_;
    WorkloadControl& workload_;
    WorkspaceOpener& opener_;
    DiskTabModel model_;
    QWidget* content_;
    OncePerPass rebuildSoon_{*this, [this] { rebuild(); }};
    QPointer<ConfirmDialog> question_;
    std::vector<Subscription> subscriptions_;
};

} // namespace qvn
