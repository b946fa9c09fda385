/*
 * Hands out a lookup that reads a variable when called, not when made.
 */
#include "QuorvaneApp/State/EnvironmentLookup.hpp"

#include "platform/Environment.hpp"

namespace qvn {

EnvironmentLookup processEnvironment() {
    return [](const std::string& name) { return platform::environmentValue(name.c_str()); };
}

} // namespace qvn
