#pragma once
// Which of the user's settings still an animation. Most of what moves
// follows the kit's rule: the app's low motion or the system's Reduce
// motion. The tour's page change and the sending spinner answer to low
// motion alone, and a button's press springs whatever either says.

#include "QuorvaneApp/State/Kit/GlassLook.hpp"

namespace qvn {

enum class MotionRule { lowOrReduceMotion, lowMotion, never };

bool motionStilled(const KitEnvironment& environment, MotionRule rule);

} // namespace qvn
