#pragma once
// The dashboard window's content: the flat 28-point title band (the window
// keeps its window manager's frame), the sidebar, and the shown tab's
// header over its pane. It is the kit root of every tab, asks for the dark
// look, follows DashboardActivity's navigation, reports coming on screen to
// it, and presents the sheets and the Workload settings popover.

#include "QuorvaneApp/State/DashboardChrome.hpp"
#include "QuorvaneApp/Views/Dashboard/DashboardPanes.hpp"
#include "QuorvaneApp/Views/Dashboard/SheetPresenter.hpp"
#include "QuorvaneApp/Views/Kit/WindowFraming.hpp"
#include "QVNCore/Async/Subscription.hpp"

#include <QPointer>
#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace qvn {

class DashboardActivity;
class DashboardHeader;
class DashboardSidebar;
class HeaderButton;
class SessionControl;

class DashboardView final : public QWidget {
public:
    static constexpr int kTitleBandHeight = 28;

    // `dashboard` and `session` outlive the view; the shell is reached
    // through the session's context. `sheetFraming` reads the frames of
    // the sheets.
    DashboardView(DashboardActivity& dashboard, SessionControl& session, DashboardContent content,
                  WindowFraming sheetFraming = {}, QWidget* parent = nullptr);
    ~DashboardView() override;

    // The shown tab's pane; null while its tab has none.
    QWidget* pane() const { return pane_; }
    QWidget* workloadSettingsPopover() const { return popover_; }
    SheetPresenter& sheets() { return *sheets_; }
    DashboardSidebar& sidebar() const { return *sidebar_; }
    DashboardHeader& header() const { return *header_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showTab(DashboardTab tab);
    void perform(HeaderAction action, HeaderButton& button);
    void toggleWorkloadSettings(QWidget& anchor);

    DashboardActivity& dashboard_;
    SessionControl& session_;
    DashboardContent content_;
    DashboardSidebar* sidebar_;
    DashboardHeader* header_;
    QVBoxLayout* paneSlot_;
    QWidget* pane_ = nullptr;
    QPointer<QWidget> popover_;
    std::unique_ptr<SheetPresenter> sheets_;
    Subscription tabWatch_;
};

} // namespace qvn
