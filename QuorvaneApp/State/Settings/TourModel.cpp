/*
 * Holds the tour's pages and ends the tour through the session. Both ways to finish, the last
 * page's button and "Skip", go through markSeen before the sheet is dismissed.
 */
#include "QuorvaneApp/State/Settings/TourModel.hpp"

#include "QuorvaneApp/State/SessionControl.hpp"
#include "QuorvaneApp/State/SymbolName.hpp"

namespace qvn {

const std::vector<TourPage>& tourPages() {
    // Built once, on the first call, so the reference page() returns stays valid. The list must
    // match the three steps of steps_: with fewer pages at() would throw, and a fourth would never
    // be reached.
    static const std::vector<TourPage> pages{
        {symbolName("heart.text.square"), uiKey("Status"),
         uiKey("One living read on the Mac: energy, heat, every core, and whether sleep is currently held. Everything on it is measured, not assumed.")},
        {symbolName("gauge.medium"), uiKey("Workload"),
         uiKey("One table for memory, CPU, Eco/Full core routing, freeze and kill — plus the agent sessions Orca and your terminal spawn. Routing lives in Workload's Core column today.")},
        {symbolName("bubble.left"), uiKey("Feedback"),
         uiKey("Send feedback sits at the bottom of the sidebar, and again in Settings → About. Bug reports are posted publicly on GitHub Issues; ideas and praise stay private, with optional diagnostics you can inspect before sending.")},
    };
    return pages;
}

TourModel::TourModel(SessionControl& session, std::function<void()> hide, std::function<void()> dismiss)
    : session_(session), hide_(std::move(hide)), dismiss_(std::move(dismiss)) {}

UIText TourModel::primaryTitle() const { return steps_.onLast() ? uiKey("Start exploring") : uiKey("Continue"); }

void TourModel::advance() {
    if (!steps_.forward()) finish();
}

void TourModel::finish() {
    markSeen();
    if (dismiss_) dismiss_();
}

void TourModel::markSeen() {
    session_.markTourSeen();
    if (hide_) hide_();
}

} // namespace qvn
