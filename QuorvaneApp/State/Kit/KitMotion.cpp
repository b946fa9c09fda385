/*
 * Decides from the environment's two motion settings whether an animation under a given rule is
 * held still.
 */
#include "QuorvaneApp/State/Kit/KitMotion.hpp"

namespace qvn {

bool motionStilled(const KitEnvironment& environment, MotionRule rule) {
    switch (rule) {
    case MotionRule::lowOrReduceMotion:
        return environment.lowMotion || environment.reduceMotion;
    case MotionRule::lowMotion:
        return environment.lowMotion;
    case MotionRule::never:
        return false;
    }
    return false;
}

} // namespace qvn
