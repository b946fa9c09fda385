#pragma once
// The Backpack settings sheet: four cards that edit a working copy of the
// Backpack settings taken when the sheet opens, and "Done", which stores
// the copy (keeping what a peer changed meanwhile to the fields the sheet
// never shows). "Cancel" and every other way out store nothing. The texts
// that follow the shared state (the sensor line, app names) follow it while
// the sheet is open.

#include "QuorvaneApp/State/Backpack/BackpackSheet.hpp"
#include "QuorvaneApp/Views/Backpack/AppPickerView.hpp"
#include "QuorvaneApp/Views/Kit/OncePerPass.hpp"
#include "QVNCore/Async/Subscription.hpp"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace qvn {

class BackpackControl;
class SessionControl;
class WorkloadControl;

class BackpackSettingsView final : public QWidget {
public:
    // The parts outlive the view; `dismiss` closes the sheet. The copy is
    // the configuration's settings now unless one is given.
    BackpackSettingsView(SessionControl& session, WorkloadControl& workload, BackpackControl& backpack,
                         std::function<void()> dismiss, std::optional<BackpackSettings> copy = std::nullopt,
                         QWidget* parent = nullptr);

    const BackpackSettings& draft() const { return draft_; }
    // The open picker, or null.
    AppPickerView* picker() const { return picker_; }
    void done();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void edit(const std::function<void(BackpackSettings&)>& change);
    void scheduleRebuild();
    void rebuild();
    QWidget* whenToAct();
    QWidget* whatItMayDo();
    QWidget* whichAppsFirst();
    QWidget* exceptions();
    QWidget* exceptionList(const UIText& title, PickerTarget target);
    QWidget* thresholdBlock(BackpackBasis basis, bool enabled);
    void openPicker(PickerTarget target);
    std::string displayName(const std::string& bundleId) const;

    SessionControl& session_;
    WorkloadControl& workload_;
    BackpackControl& backpack_;
    std::function<void()> dismiss_;
    BackpackSettings draft_;
    QWidget* cards_ = nullptr;
    QWidget* body_ = nullptr;
    QPointer<AppPickerView> picker_;
    OncePerPass rebuildSoon_{*this, [this] { rebuild(); }};
    std::vector<Subscription> subscriptions_;
};

} // namespace qvn
