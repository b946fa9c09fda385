#pragma once
// The tour sheet, 560 × 480, over TourModel: three pages of a symbol, a
// title and a text. A page change fades the new page in and moves the dots
// over 0.18 s, easing out, unless low motion is on. The tour is marked
// seen when the user ends it: its buttons here, or its sheet's close and
// Escape (closed()). Hidden with the dashboard or minimised it is not
// ended: it comes back as it was.

#include "QuorvaneApp/State/Settings/TourModel.hpp"
#include "QuorvaneApp/Views/Kit/KitAnimation.hpp"

#include <QWidget>

#include <functional>

class QGraphicsOpacityEffect;
class QLabel;

namespace qvn {

class DashboardActivity;
class StepSheet;
class SymbolTile;

class WhatsNewView final : public QWidget {
public:
    WhatsNewView(SessionControl& session, DashboardActivity& dashboard, std::function<void()> dismiss,
                 QWidget* parent = nullptr);

    const TourModel& model() const { return model_; }
    StepSheet& sheet() const { return *sheet_; }
    // The page or the dots are still moving to the page shown.
    bool animating() const;
    // The user closed the sheet around the tour.
    void closed() { model_.markSeen(); }

private:
    void showPage(bool animated);

    TourModel model_;
    StepSheet* sheet_;
    SymbolTile* symbol_;
    QLabel* title_;
    QLabel* body_;
    QGraphicsOpacityEffect* fade_;
    KitAnimation fadeIn_;
};

} // namespace qvn
