#include "QuorvaneApp/State/EnvironmentLookup.hpp"

#include <cstdlib>

namespace qvn {

EnvironmentLookup processEnvironment() {
    return [](const std::string& name) -> std::optional<std::string> {
        if (const char* value = std::getenv(name.c_str())) return std::string(value);
        return std::nullopt;
    };
}

} // namespace qvn
