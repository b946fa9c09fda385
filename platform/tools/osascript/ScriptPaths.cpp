/*
 * Copies a shell script character by character and replaces each absolute path it meets with that
 * path's local place. A path is cut out at the next ending character, sent through the mapping,
 * checked against the places a script may reach and checked for characters that would need
 * quoting. The first path that fails any of these steps ends the walk with its refusal, so a
 * caller gets a whole script or none of it.
 */
#include "ScriptPaths.hpp"

#include <algorithm>
#include <filesystem>

namespace qvn::osascript {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kWordStarts = " \t\n'\"=(<>|;&`";
constexpr std::string_view kPathEnds = " \t\n'\";|&<>()`$";
// Mapped paths go back into the script unquoted.
constexpr std::string_view kPlainPathCharacters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+@%,:~";

// A slash inside a word is not a start: in "$work/rule" the character before it is "k", so the
// text is copied unchanged.
bool startsPath(std::string_view script, std::size_t at) {
    return script[at] == '/' && (at == 0 || kWordStarts.find(script[at - 1]) != std::string_view::npos);
}

bool isPlain(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return kPlainPathCharacters.find(c) != std::string_view::npos; });
}

bool mayBeTouched(const platform::MappedPath& mapped) {
    switch (mapped.route) {
    case platform::PathRoute::standIn:
    case platform::PathRoute::realTool:
    case platform::PathRoute::systemFolder:
    case platform::PathRoute::insideRoot:
    case platform::PathRoute::home: return true;
    // This route needs its own check, made on the mapped place and not on the path as written.
    case platform::PathRoute::asIs: return mapped.local == "/dev/null" || platform::isPathWithin(mapped.local, "/tmp");
    case platform::PathRoute::refused: return false;
    }
    return false;
}

std::variant<std::string, Refusal> localPlace(std::string_view path, const platform::PathMapping& mapping) {
    const platform::MappedPath mapped = mapping.map(path);
    if (mapped.route == platform::PathRoute::refused) return Refusal{mapped.refusal};
    if (!mayBeTouched(mapped)) {
        return Refusal{"Refused " + std::string(path) +
                       ": outside the platform root, the home folder and the temporary folder"};
    }
    const std::string local = mapped.local.string();
    if (!isPlain(local)) return Refusal{"Refused " + std::string(path) + ": its place " + local + " needs quoting"};
    return local;
}

} // namespace

std::variant<std::string, Refusal> mapScriptPaths(std::string_view script, const platform::PathMapping& mapping) {
    std::string mapped;
    std::size_t at = 0;
    while (at < script.size()) {
        if (!startsPath(script, at)) {
            mapped += script[at++];
            continue;
        }
        // With no ending character left, find_first_of gives npos and min turns that into the
        // script's length. The slash at `at` is not an ending character, so `end` lies beyond `at`
        // and the loop moves on.
        const std::size_t end = std::min(script.find_first_of(kPathEnds, at), script.size());
        auto place = localPlace(script.substr(at, end - at), mapping);
        if (auto* refusal = std::get_if<Refusal>(&place)) return *refusal;
        mapped += std::get<std::string>(place);
        at = end;
    }
    return mapped;
}

} // namespace qvn::osascript
