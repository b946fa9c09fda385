#pragma once
// The coding-agent harnesses whose sessions the system recognises. The stored
// text is what bridges write into the intents file; the title is what views
// show.

#include "QVNCore/Support/EnumTexts.hpp"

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

} // namespace qvn
