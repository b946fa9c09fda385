#include "QVNCore/Support/StandardizedPath.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace qvn {

std::string standardizedPath(std::string_view path) {
    namespace fs = std::filesystem;
    // POSIX leaves a leading "//" to the system; here it is the root, as on
    // the systems this runs on, so "//x" and "/x" name one item.
    while (path.starts_with("//")) path.remove_prefix(1);
    fs::path absolute(path);
    if (!absolute.is_absolute()) {
        std::error_code error;
        const fs::path current = fs::current_path(error);
        absolute = (error ? fs::path("/") : current) / absolute;
    }
    fs::path normal = absolute.lexically_normal();
    if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
    return normal.string();
}

std::vector<std::string> standardizedUniquePaths(const std::vector<std::string>& paths) {
    std::vector<std::string> unique;
    for (const std::string& path : paths) {
        if (path.empty()) continue;
        std::string standardized = standardizedPath(path);
        if (std::find(unique.begin(), unique.end(), standardized) == unique.end()) unique.push_back(std::move(standardized));
    }
    return unique;
}

} // namespace qvn
