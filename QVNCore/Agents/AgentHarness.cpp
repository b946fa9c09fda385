/*
 * Tells a harness from an executable's path by reducing the path to a bare lower-case file name
 * and comparing it with the stored names.
 */
#include "QVNCore/Agents/AgentHarness.hpp"

#include "QVNCore/Support/UnicodeText.hpp"

#include <string>

namespace qvn {

std::string_view displayName(AgentHarness harness) {
    return enumTitle(harness);
}

std::optional<AgentHarness> detectHarness(std::string_view executablePath) {
    while (!executablePath.empty() && executablePath.back() == '/') executablePath.remove_suffix(1);
    const std::size_t slash = executablePath.rfind('/');
    // Lower-casing comes before the suffix test, so ".EXE" is dropped too: "/opt/bin/Claude.EXE"
    // gives "claude".
    std::string name =
        lowercased(slash == std::string_view::npos ? executablePath : executablePath.substr(slash + 1));
    if (name.ends_with(".exe")) name.resize(name.size() - 4);
    for (const AgentHarness harness : detectedHarnesses) {
        if (name == toString(harness)) return harness;
    }
    return std::nullopt;
}

} // namespace qvn
