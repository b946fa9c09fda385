/*
 * Reduces folder paths to one textual form, and names and compares folders in that form. canonical
 * trims the text, makes it absolute, resolves dot segments and then cuts trailing slashes. Apart
 * from asking for the current folder it works on text alone, so symbolic links are not followed.
 */
#include "QVNCore/Agents/AgentProjectPath.hpp"

#include "QVNCore/Support/Text.hpp"

#include <filesystem>
#include <system_error>
#include <vector>

namespace qvn::AgentProjectPath {
namespace {

// The path must not be empty, because front() is read at once; canonical returns before this call
// in that case. If the current folder cannot be had, the path is taken from the root.
std::string absoluteForm(const std::string& path) {
    if (path.front() == '/') return path;
    std::error_code error;
    const std::filesystem::path base = std::filesystem::current_path(error);
    if (error || base.empty()) return "/" + path;
    return (base / path).string();
}

// Dot segments resolved the way file URLs are standardised: "." and empty
// segments go, ".." takes the segment before it (never above the root), and
// the path keeps a trailing "/" when its last segment was a dot segment.
std::string withoutDotSegments(const std::string& absolute) {
    std::vector<std::string> segments;
    bool endsInFolder = false;
    // Starting at 1 skips the leading "/", which absoluteForm has put there if it was missing.
    std::size_t start = 1;
    while (start <= absolute.size()) {
        std::size_t end = absolute.find('/', start);
        if (end == std::string::npos) end = absolute.size();
        const std::string segment = absolute.substr(start, end - start);
        endsInFolder = segment == "." || segment == "..";
        if (segment == "..") {
            if (!segments.empty()) segments.pop_back();
        } else if (segment != "." && !segment.empty()) {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    std::string result;
    for (const std::string& segment : segments) result += "/" + segment;
    // "/a/./b/../c" gives "/a/c" and "/a/b/.." gives "/a/", whose slash canonical then cuts.
    // "/a/.." leaves no segments and becomes "/".
    if (result.empty() || endsInFolder) result += "/";
    return result;
}

} // namespace

std::string canonical(std::string_view path) {
    const std::string trimmed = trimWhitespaceAndNewlines(path);
    if (trimmed.empty()) return trimmed;
    std::string result = withoutDotSegments(absoluteForm(trimmed));
    while (result.size() > 1 && result.back() == '/') result.pop_back();
    return result;
}

std::string name(std::string_view path) {
    std::string_view folder = path;
    while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
    const std::size_t slash = folder.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? folder : folder.substr(slash + 1);
    return std::string(last.empty() ? path : last);
}

bool matches(std::string_view rule, std::string_view path) {
    if (rule.empty() || path.empty()) return false;
    if (path == rule) return true;
    // The slash test keeps the match on a folder boundary: "/a/b" covers "/a/b/c" but not "/a/bc".
    // The size comparison comes first so that the index is in range.
    return path.size() > rule.size() && path.starts_with(rule) && path[rule.size()] == '/';
}

} // namespace qvn::AgentProjectPath
