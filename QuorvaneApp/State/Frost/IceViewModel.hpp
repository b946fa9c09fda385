#pragma once
// What one ice view shows, without drawing it: the look its frost effect
// gives the layers, the parts of the covered window the ice shows on, the
// "Frozen in Quorvane" badge, the glint that sweeps across once when the ice
// first shows, and the melt. Visible rectangles and points come in the
// view's coordinates, origin bottom-left, y up; results are in its layer's
// coordinates, which are y-down when `flipped` is set (as on Qt). Main
// executor only.

#include "QuorvaneApp/State/Frost/IceMelt.hpp"
#include "QuorvaneApp/State/Frost/IceStyle.hpp"
#include "QuorvaneApp/State/Frost/IceUniform.hpp"
#include "QuorvaneApp/State/UIText.hpp"
#include "QVNCore/KeepAwake/ConfigEnums.hpp"
#include "QVNCore/Services/Rect.hpp"

#include <optional>
#include <vector>

namespace qvn {

// The badge's title, and the detail under it in the two-line form.
UIText iceHintTitle();
UIText iceHintDetail();

struct IceMask {
    // False: the whole view shows and the ice needs no mask.
    bool masked = false;
    // When masked: the parts that show; none shows nothing.
    std::vector<Rect> rects;
    bool operator==(const IceMask&) const = default;
};

// Two lines (the title, then the detail fainter and smaller) or the title
// alone.
enum class IceHintForm { twoLines, titleOnly };

struct IceHint {
    IceHintForm form = IceHintForm::twoLines;
    Rect badge;
    Rect text; // in the badge's own coordinates
    bool operator==(const IceHint&) const = default;
};

inline constexpr double kIceGlintSeconds = 0.85;

// A band `bounds` wide that waits, centred on `position`, left of the view
// and sweeps its centre from `fromX` to `toX`, fading in and out on the way.
struct IceGlint {
    Rect bounds;
    IcePoint position;
    double fromX = 0;
    double toX = 0;
    bool operator==(const IceGlint&) const = default;
};

// What the first appearance runs. A fade of 0 seconds shows the ice at
// once.
struct IceAppearance {
    double fadeSeconds = 0;
    std::optional<double> growFromScale;
    double growSeconds = 0;
    bool glint = false;
    bool operator==(const IceAppearance&) const = default;
};

class IceViewModel {
public:
    IceViewModel(FrostEffect effect, bool flipped, IceUniform uniform);

    void setEffect(FrostEffect effect);
    void setSize(double width, double height);
    void setVisibleRects(std::vector<Rect> rects);
    void setHintWanted(bool wanted);

    const IceStyle& style() const { return style_; }
    bool flipped() const { return flipped_; }
    bool hasAppeared() const { return hasAppeared_; }
    bool isMelting() const { return isMelting_; }

    // None while the view has no area: the mask stays as it was.
    std::optional<IceMask> mask() const;
    // None while the badge is hidden.
    std::optional<IceHint> hint() const;
    IceGlint glint() const;
    // The outline drawn round the ice.
    RoundedRect rim() const;

    // Only the first call, and only before a melt, runs anything.
    std::optional<IceAppearance> appear(FrostAnimation animation);
    // Melts from `from`; none when the melt has nothing to animate (a second
    // melt, a view without area), and the caller completes at once.
    std::optional<IceMelt> melt(IcePoint from);

private:
    double width_ = 0;
    double height_ = 0;
    std::vector<Rect> visibleRects_;
    bool hintWanted_ = false;
    IceStyle style_;
    bool flipped_;
    IceUniform uniform_;
    bool hasAppeared_ = false;
    bool isMelting_ = false;
};

} // namespace qvn
