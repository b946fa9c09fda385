#pragma once
// The one presenter of the dashboard's sheets. Each flag that is true
// presents its sheet as a window-modal dialog on the dashboard window with
// new content and the window's title, opened without a nested event loop
// and kept in front of the window with the keyboard; any dismissal the
// content accepts (its own Done, Escape, the window manager's close) sets
// the flag back to false, and a flag set to false closes its sheet. Content
// may refuse Escape and the close request. A sheet hidden with its window,
// or minimised on its own, stays open and comes back: only a dismissal
// closes it. A flag whose sheet has no content
// yet presents nothing. A sheet opens with the keyboard on its caret field
// or its content, never on a button. The setup, tour and feedback flags belong to
// DashboardActivity; the others are view state kept here.

#include "QuorvaneApp/Views/Dashboard/SheetStacking.hpp"
#include "QuorvaneApp/Views/Kit/WindowFraming.hpp"
#include "QVNCore/Async/Published.hpp"
#include "QVNCore/Async/Subscription.hpp"

#include <QDialog>
#include <QPointer>

#include <array>
#include <functional>
#include <vector>

class QWidget;

namespace qvn {

class DashboardActivity;

enum class DashboardSheet { setup, tour, feedback, workloadGuide, decisionLog, backpackSettings };

struct SheetContent {
    // Null: the sheet has no content yet.
    QWidget* widget = nullptr;
    // Escape and the close request leave the sheet open; only the content's
    // own dismissal closes it.
    bool refusesDismissal = false;
    // The field with the caret when the sheet opens; null: the content
    // itself holds the focus, so that no button does.
    QWidget* caret = nullptr;
    // Runs when the user closes the sheet from outside its content (Escape,
    // the window manager's close button); never when it is hidden with its
    // window or put away by a window manager, since it comes back then.
    std::function<void()> closedByUser = nullptr;
};

// Makes a sheet's content; `dismiss` closes the sheet.
using SheetFactory = std::function<SheetContent(DashboardSheet sheet, std::function<void()> dismiss)>;

class SheetPresenter {
public:
    // `window` and `dashboard` outlive the presenter. A sheet is placed
    // with the whole frame that `framing` reads on screen.
    SheetPresenter(QWidget& window, DashboardActivity& dashboard, SheetFactory factory, WindowFraming framing = {});
    SheetPresenter(const SheetPresenter&) = delete;
    SheetPresenter& operator=(const SheetPresenter&) = delete;

    const Published<bool>& visible(DashboardSheet sheet) const;
    void show(DashboardSheet sheet);
    void hide(DashboardSheet sheet);
    // The open dialog of a sheet, or null.
    QDialog* dialog(DashboardSheet sheet) const { return dialogs_[index(sheet)]; }
    // From now on presents what is flagged whenever the window is on
    // screen.
    void windowShown();

private:
    static std::size_t index(DashboardSheet sheet) { return static_cast<std::size_t>(sheet); }
    void follow(DashboardSheet sheet, bool flagged);
    void present(DashboardSheet sheet);

    QWidget& window_;
    DashboardActivity& dashboard_;
    SheetFactory factory_;
    WindowFraming framing_;
    std::array<Published<bool>, 3> viewState_{Published<bool>(false), Published<bool>(false), Published<bool>(false)};
    std::array<QPointer<QDialog>, 6> dialogs_;
    // Made on the first show, when the window is known; the window owns it.
    QPointer<SheetStacking> stacking_;
    std::vector<Subscription> subscriptions_;
};

} // namespace qvn
