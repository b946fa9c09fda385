#pragma once
// The application bundle a process belongs to, and what that bundle's
// Info.plist says about itself. Nothing is cached: callers that ask often
// keep their own cache by bundle path.

#include <optional>
#include <string>
#include <string_view>

namespace qvn {

// Empty texts in the property list count as absent.
struct BundleMetadata {
    std::optional<std::string> identifier;
    std::optional<std::string> executable;
    bool operator==(const BundleMetadata&) const = default;
};

namespace BundleIdentity {

// The outermost "Name.app" folder on the path, so a helper app nested inside
// another bundle belongs to the outer one.
std::optional<std::string> bundlePath(std::string_view processPath);
// The same into `into`, whose room is reused; false (and `into` empty) when
// the path is in no bundle.
bool bundlePath(std::string_view processPath, std::string& into);

// Both fields absent when Info.plist cannot be read or parsed.
BundleMetadata metadata(std::string_view bundlePath);

std::optional<std::string> bundleId(std::string_view bundlePath);
std::optional<std::string> bundleIdForProcessPath(std::string_view processPath);

} // namespace BundleIdentity

} // namespace qvn
