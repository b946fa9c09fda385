#pragma once
// The dashboard's Timer tab: the session card with the countdown ring and
// the settings column (power notices, protections, Backpack Mode). It reads
// the parts' published fields and rebuilds once per pass of the event loop
// after any of them changed; a countdown step only repaints the ring and
// the status title. Controls start their action and never wait for it.

#include "QuorvaneApp/State/Timer/TimerSessionCard.hpp"
#include "QuorvaneApp/Views/Kit/ConfirmDialog.hpp"
#include "QuorvaneApp/Views/Kit/OncePerPass.hpp"
#include "QVNCore/Async/Subscription.hpp"
#include "QVNCore/KeepAwake/SessionSnapshot.hpp"

#include <QPointer>
#include <QScrollArea>

#include <vector>

class QLabel;

namespace qvn {

class BackpackControl;
class CountdownRing;
class SessionControl;
class SheetPresenter;

class TimerTab final : public QScrollArea {
public:
    // The parts and `sheets` outlive the tab; without a presenter the
    // Backpack sheet is only flagged.
    TimerTab(SessionControl& session, BackpackControl& backpack, SheetPresenter* sheets, QWidget* parent = nullptr);

    CountdownRing& ring() const { return *ring_; }
    const QLabel& statusTitle() const { return *statusTitle_; }
    bool showBackpackSettings() const;
    bool confirmAutoPause() const { return confirmAutoPause_; }
    // The open auto-pause question, or null.
    ConfirmDialog* autoPauseQuestion() const { return question_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void scheduleRebuild();
    void rebuild();
    void followSnapshot(const SessionSnapshot& snapshot);
    QWidget* sessionCard(const TimerLayout& layout);
    QWidget* settingsColumn();
    QWidget* powerCards(QWidget* column);
    QWidget* backpackCard();
    void setShowBackpackSettings(bool shown);
    void askAutoPause();

    SessionControl& session_;
    BackpackControl& backpack_;
    SheetPresenter* sheets_;
    QWidget* content_;
    QWidget* body_ = nullptr;
    CountdownRing* ring_;
    QLabel* statusTitle_ = nullptr;
    SessionSnapshot built_;
    TimerLayout layout_;
    OncePerPass rebuildSoon_{*this, [this] { rebuild(); }};
    bool showBackpackSettings_ = false;
    bool confirmAutoPause_ = false;
    QPointer<ConfirmDialog> question_;
    std::vector<Subscription> subscriptions_;
};

} // namespace qvn
