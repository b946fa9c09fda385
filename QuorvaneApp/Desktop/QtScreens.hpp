#pragma once
// The screens as Qt knows them, in the frost overlay's screen coordinates:
// y up from the primary screen's bottom-left corner, primary first. Needs
// a QGuiApplication.

#include "QuorvaneApp/State/Frost/ScreenListing.hpp"

class QRect;

namespace qvn {

// Qt's y-down `frame` turned y-up: y = primary height − (y + height).
Rect yUpFrame(const QRect& frame, double primaryHeight);

class QtScreens final : public ScreenListing {
public:
    std::vector<FrostScreen> screens() const override;
};

} // namespace qvn
