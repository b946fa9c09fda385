#pragma once
// The challenge on screen: each request the presenter shows gets a new
// ChallengePanel with a new card, whose answers go back to the presenter as
// pass() and giveUp(). A closed panel is hidden at once and deleted on a
// later turn of the event loop, since it may be closing from inside one of
// its own buttons.

#include "QuorvaneApp/Views/Challenge/ChallengePanel.hpp"
#include "QuorvaneApp/State/ChallengePresenting.hpp"
#include "QVNCore/Async/MainExecutor.hpp"

#include <QPointer>

#include <functional>

namespace qvn {

class QtChallengePresenter final : public ChallengeShowing {
public:
    // Presenting over Qt panels. `now` reads seconds since 1970 on the clock
    // the requests' waits start on.
    static ChallengePresenting::Factory factory(MainExecutor& executor, std::function<double()> now,
                                                ChallengePanel::Desktop desktop);

    QtChallengePresenter(MainExecutor& executor, std::function<double()> now,
                         ChallengePanel::Desktop desktop);
    ~QtChallengePresenter() override;
    QtChallengePresenter(const QtChallengePresenter&) = delete;
    QtChallengePresenter& operator=(const QtChallengePresenter&) = delete;

    // Where the card's answers go; set once, before the first request.
    void answerTo(ChallengePresenting& presenter) { presenter_ = &presenter; }

    void show(const ChallengePresenting::Request& request) override;
    void raise() override;
    void close() override;

    // The open panel; null while none is open.
    ChallengePanel* panel() const { return panel_; }

private:
    MainExecutor& executor_;
    std::function<double()> now_;
    ChallengePanel::Desktop desktop_;
    ChallengePresenting* presenter_ = nullptr;
    QPointer<ChallengePanel> panel_;
};

} // namespace qvn
