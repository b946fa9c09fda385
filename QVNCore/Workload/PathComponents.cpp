#include "QVNCore/Workload/PathComponents.hpp"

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

bool isBundleComponent(std::string_view component) { return component.ends_with(".app"); }

} // namespace qvn
