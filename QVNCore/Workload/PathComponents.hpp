#pragma once
// How process paths are taken apart: at every "/", with empty components
// dropped, so doubled and trailing slashes add nothing.

#include <string_view>
#include <vector>

namespace qvn {

// The components borrow from `path`.
std::vector<std::string_view> pathComponents(std::string_view path);

// The last component, or "" when there is none; borrows from `path`.
std::string_view lastPathComponent(std::string_view path);
// The first component that names an application bundle, or "" when none
// does; borrows from `path`.
std::string_view firstBundleComponent(std::string_view path);

// Whether the component names an application bundle ("Name.app").
bool isBundleComponent(std::string_view component);

} // namespace qvn
