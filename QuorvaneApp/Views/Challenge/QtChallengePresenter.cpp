/*
 * Ties a presenter to its panels in both directions and keeps at most one panel current. show()
 * closes the old panel before opening the next, and the card's answers return through presenter_,
 * which factory() sets before handing the pair out.
 */
#include "QuorvaneApp/Views/Challenge/QtChallengePresenter.hpp"

#include "QuorvaneApp/Views/Challenge/ChallengeView.hpp"

#include <memory>
#include <utility>

namespace qvn {

ChallengePresenting::Factory QtChallengePresenter::factory(MainExecutor& executor, std::function<double()> now,
                                                           ChallengePanel::Desktop desktop) {
    // The executor is held by reference and must outlive the factory and its presenters; the clock
    // and desktop are copied for each call.
    return [&executor, now = std::move(now), desktop = std::move(desktop)] {
        auto panels = std::make_unique<QtChallengePresenter>(executor, now, desktop);
        // Taken before the move, because answerTo() needs the panels after the presenter owns
        // them.
        QtChallengePresenter& qtPanels = *panels;
        auto presenter = std::make_unique<ChallengePresenting>(std::move(panels));
        qtPanels.answerTo(*presenter);
        return presenter;
    };
}

QtChallengePresenter::QtChallengePresenter(MainExecutor& executor, std::function<double()> now,
                                           ChallengePanel::Desktop desktop)
    : executor_(executor), now_(std::move(now)), desktop_(std::move(desktop)) {}

QtChallengePresenter::~QtChallengePresenter() { delete panel_.data(); }

void QtChallengePresenter::show(const ChallengePresenting::Request& request) {
    close();
    ChallengePresenting* presenter = presenter_;
    ChallengeViewModel model(
        request, [presenter] { presenter->pass(); }, [presenter] { presenter->giveUp(); });
    panel_ = new ChallengePanel(new ChallengeView(std::move(model), executor_, now_), desktop_);
    panel_->present();
}

void QtChallengePresenter::raise() {
    if (panel_) panel_->bringToFront();
}

void QtChallengePresenter::close() {
    if (!panel_) return;
    panel_->hide();
    panel_->deleteLater();
    // Cleared at once, so raise() does nothing while the old panel awaits deletion.
    panel_ = nullptr;
}

} // namespace qvn
