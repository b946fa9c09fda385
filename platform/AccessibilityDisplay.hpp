#pragma once
// The user's display accommodations that the app's look follows: Reduce
// motion and Reduce transparency. Linux has no source for them readable
// without a session bus, so the platform root's state keeps them
// (var/universalaccess.json, the Booleans "reduceMotion" and
// "reduceTransparency"); each is off when missing or not a Boolean.

namespace qvn::platform {

struct AccessibilityDisplay {
    bool reduceMotion = false;
    bool reduceTransparency = false;

    bool operator==(const AccessibilityDisplay&) const = default;
};

AccessibilityDisplay accessibilityDisplay();

} // namespace qvn::platform
