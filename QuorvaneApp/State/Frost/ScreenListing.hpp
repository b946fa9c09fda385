#pragma once
// The screens, as the frost overlay places ice and pills on them: frames
// and visible frames (less menu bar and dock) in screen coordinates, origin
// at the primary screen's bottom-left corner, y up; the primary first. The
// form that reads the real screens comes with the overlay's X11 layer.

#include "QVNCore/Services/Rect.hpp"

#include <vector>

namespace qvn {

struct FrostScreen {
    Rect frame;
    Rect visibleFrame;
    bool operator==(const FrostScreen&) const = default;
};

class ScreenListing {
public:
    virtual ~ScreenListing() = default;
    virtual std::vector<FrostScreen> screens() const = 0;
};

// A fixed list, for tests, the snapshot tool and a desktop without screens.
class ScriptedScreens final : public ScreenListing {
public:
    explicit ScriptedScreens(std::vector<FrostScreen> screens = {}) : screens_(std::move(screens)) {}
    std::vector<FrostScreen> screens() const override { return screens_; }
    void setScreens(std::vector<FrostScreen> screens) { screens_ = std::move(screens); }

private:
    std::vector<FrostScreen> screens_;
};

} // namespace qvn
