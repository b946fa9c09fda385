/*
 * Splits paths at slashes and picks out single components without copying: the results are views
 * into the caller's text, which must outlive them. isBundleComponent is the one test for a bundle
 * name, and firstBundleComponent stops at the first component that passes it.
 */
#include "QVNCore/Workload/PathComponents.hpp"

#include <algorithm>

namespace qvn {

std::vector<std::string_view> pathComponents(std::string_view path) {
    std::vector<std::string_view> components;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) components.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return components;
}

std::string_view lastPathComponent(std::string_view path) {
    // For "/usr/bin/", end is 7, the slash before it is at 4, and three characters from 5 give
    // "bin". A path of slashes alone has no end and gives "".
    const std::size_t end = path.find_last_not_of('/');
    if (end == std::string_view::npos) return {};
    const std::size_t slash = path.rfind('/', end);
    const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    return path.substr(start, end + 1 - start);
}

std::string_view firstBundleComponent(std::string_view path) {
    std::size_t start = 0;
    while (start < path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view component = path.substr(start, end - start);
        if (!component.empty() && isBundleComponent(component)) return component;
        start = end + 1;
    }
    return {};
}

bool isBundleComponent(std::string_view component) { return component.ends_with(".app"); }

} // namespace qvn
