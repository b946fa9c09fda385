#pragma once
// The coding-agent harnesses whose sessions the system recognises. The stored
// text is what bridges write into the intents file; the title is what views
// show.

#include "QVNCore/Support/EnumTexts.hpp"

#include <array>
#include <optional>
#include <string_view>

namespace qvn {

enum class AgentHarness { claude, codex, opencode, unknown };

template <>
struct EnumTexts<AgentHarness> {
    static constexpr std::array<EnumText<AgentHarness>, 4> cases{{
        {AgentHarness::claude, "claude", "Claude Code"},
        {AgentHarness::codex, "codex", "Codex"},
        {AgentHarness::opencode, "opencode", "OpenCode"},
        {AgentHarness::unknown, "unknown", "Unknown"},
    }};
};

std::string_view displayName(AgentHarness harness);

// The harnesses that discovery recognises, in case order.
inline constexpr std::array<AgentHarness, 3> detectedHarnesses{AgentHarness::claude, AgentHarness::codex,
                                                               AgentHarness::opencode};

// The harness an executable runs, told by its file name alone: lower-cased,
// a trailing ".exe" dropped, then exactly one of the detected names.
std::optional<AgentHarness> detectHarness(std::string_view executablePath);

} // namespace qvn
