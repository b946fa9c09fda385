#pragma once
// The floating window of the Unfreeze pill: 150 × 36, override-redirect
// but taking the pointer, so its button acts on the first click whatever
// has the focus, and never activated. Its shape is the capsule. It fades
// in the first time it is placed; shown again later it comes back at once.

#include "QuorvaneApp/Views/Frost/FrostUnfreezeButton.hpp"
#include "QuorvaneApp/State/Frost/PillModel.hpp"

#include <QWidget>

namespace qvn {

class FrostPillPanel final : public QWidget {
public:
    FrostPillPanel();

    FrostUnfreezeButton& button() { return *button_; }
    // Called at every placement.
    void appear();

private:
    FrostUnfreezeButton* button_;
    PillModel model_;
};

} // namespace qvn
