/*
 * Names the app behind a session in two independent ways. fromSigns() reads hints from the
 * environment and the project path, using two fixed tables to turn a terminal name or a bundle
 * identifier into a display name; enclosing() derives the app from the bundle folder around an
 * executable. Both return owned strings, so a result may outlive the environment and paths it was
 * read from.
 */
#include "QVNCore/Agents/LaunchingApp.hpp"

#include "QVNCore/Support/UnicodeText.hpp"
#include "QVNCore/Workload/BundleIdentity.hpp"

#include <algorithm>
#include <map>

namespace qvn::LaunchingApps {
namespace {

constexpr std::string_view kOrcaId = "com.stablyai.orca";
constexpr std::string_view kGhosttyId = "com.mitchellh.ghostty";
constexpr std::string_view kWezTermId = "com.github.wez.wezterm";
constexpr std::string_view kKittyId = "net.kovidgoyal.kitty";

LaunchingApp orca() { return {"Orca", std::string(kOrcaId)}; }

// Keyed by the lower-cased TERM_PROGRAM value.
const std::map<std::string, LaunchingApp, std::less<>>& terminalPrograms() {
    // Keys must be lower case, because only the looked-up value is lowered: "iTerm.app" finds
    // "iterm.app". tmux runs inside some terminal and is no app bundle, so it has no identifier.
    static const std::map<std::string, LaunchingApp, std::less<>> table{
        {"apple_terminal", {"Terminal", "com.apple.Terminal"}},
        {"iterm.app", {"iTerm2", "com.googlecode.iterm2"}},
        {"vscode", {"Visual Studio Code", "com.microsoft.VSCode"}},
        {"warpterminal", {"Warp", "dev.warp.Warp-Stable"}},
        {"ghostty", {"Ghostty", std::string(kGhosttyId)}},
        {"wezterm", {"WezTerm", std::string(kWezTermId)}},
        {"kitty", {"kitty", std::string(kKittyId)}},
        {"alacritty", {"Alacritty", "org.alacritty"}},
        {"hyper", {"Hyper", "co.zeit.hyper"}},
        {"orca", orca()},
        {"tmux", {"tmux", std::nullopt}},
    };
    return table;
}

// Bundle identifier -> display name.
const std::map<std::string, std::string, std::less<>>& bundleNames() {
    // The transparent comparator allows lookups by string_view. Identifiers are matched with their
    // case as given, unlike the terminal names.
    static const std::map<std::string, std::string, std::less<>> table{
        {std::string(kOrcaId), "Orca"},
        {"com.apple.Terminal", "Terminal"},
        {"com.googlecode.iterm2", "iTerm2"},
        {"com.microsoft.VSCode", "Visual Studio Code"},
        {"com.microsoft.VSCodeInsiders", "Visual Studio Code"},
        {"dev.warp.Warp-Stable", "Warp"},
        {std::string(kGhosttyId), "Ghostty"},
        {std::string(kWezTermId), "WezTerm"},
        {std::string(kKittyId), "kitty"},
        {"org.alacritty", "Alacritty"},
        {"co.zeit.hyper", "Hyper"},
    };
    return table;
}

// The view points into the environment map and is valid only as long as that map. A variable set
// to an empty value is still found.
std::optional<std::string_view> variable(const EnvironmentMap& environment, std::string_view name) {
    const auto found = environment.find(std::string(name));
    if (found == environment.end()) return std::nullopt;
    return found->second;
}

} // namespace

std::optional<LaunchingApp> fromSigns(const EnvironmentMap& environment, std::string_view projectPath) {
    // Only the name counts, and its case matters; the value is not looked at.
    const bool orcaVariable = std::any_of(environment.begin(), environment.end(),
                                          [](const auto& entry) { return entry.first.starts_with("ORCA"); });
    if (orcaVariable) return orca();
    // A known program returns at once, so "tmux" wins over a __CFBundleIdentifier beside it. An
    // unknown one falls through to the next sign.
    if (const auto program = variable(environment, "TERM_PROGRAM")) {
        const auto row = terminalPrograms().find(lowercased(*program));
        if (row != terminalPrograms().end()) return row->second;
    }
    if (const auto bundleId = variable(environment, "__CFBundleIdentifier"); bundleId && !bundleId->empty()) {
        const auto row = bundleNames().find(*bundleId);
        // An identifier outside the table serves as its own name, which is non-empty thanks to the
        // check above. The original identifier is kept, so VS Code Insiders shares a display name
        // with the stable app but not an identifier.
        const std::string name = row != bundleNames().end() ? row->second : std::string(*bundleId);
        return LaunchingApp{name, std::string(*bundleId)};
    }
    // The closing slash demands something below the folder: "/w/orca/projects/demo" matches,
    // "/w/orca/projects" does not.
    if (projectPath.find("/orca/projects/") != std::string_view::npos) return orca();
    return std::nullopt;
}

std::optional<LaunchingApp> enclosing(std::string_view executablePath) {
    const std::optional<std::string> bundle = BundleIdentity::bundlePath(executablePath);
    if (!bundle) return std::nullopt;
    // "/Applications/Foo.app" gives "Foo.app", then "Foo". The cut relies on bundlePath()
    // returning a path that ends in ".app"; without a slash, npos + 1 wraps to 0 and the whole
    // string is kept.
    std::string name = bundle->substr(bundle->rfind('/') + 1);
    name.resize(name.size() - std::string_view(".app").size());
    if (name.empty()) name = "app";
    return LaunchingApp{name, BundleIdentity::metadata(*bundle).identifier};
}

LaunchingApp launchd() { return {"launchd", std::nullopt}; }

} // namespace qvn::LaunchingApps
