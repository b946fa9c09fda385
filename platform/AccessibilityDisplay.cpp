/*
 * Reads the stored state once and takes both flags from that copy.
 */
#include "platform/AccessibilityDisplay.hpp"

#include "platform/PlatformRoot.hpp"
#include "platform/StandInState.hpp"

#include <nlohmann/json.hpp>

namespace qvn::platform {
namespace {

bool flag(const nlohmann::json& state, const char* name) {
    const auto found = state.find(name);
    // The type test must come before get<bool>(), which throws on a value of another type.
    return found != state.end() && found->is_boolean() && found->get<bool>();
}

} // namespace

AccessibilityDisplay accessibilityDisplay() {
    const nlohmann::json state = StandInState(platformRoot(), "universalaccess").read();
    return {flag(state, "reduceMotion"), flag(state, "reduceTransparency")};
}

} // namespace qvn::platform
