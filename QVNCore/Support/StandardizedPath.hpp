#pragma once
// The standard spelling of a file path, worked out from its text alone.

#include <string>
#include <string_view>
#include <vector>

namespace qvn {

// Absolute (a relative path is taken from the current folder), with "." and
// empty components dropped (leading slashes included: "//x" is "/x"), ".." removing the component before it, and no
// trailing "/" except for the root itself. Links are not followed, so the
// result may name the same item as another spelling. An empty text gives the
// current folder.
std::string standardizedPath(std::string_view path);

// The standardized spelling of each non-empty path, in their order, each
// once (the first mention stays).
std::vector<std::string> standardizedUniquePaths(const std::vector<std::string>& paths);

} // namespace qvn
