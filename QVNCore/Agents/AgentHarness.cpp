#include "QVNCore/Agents/AgentHarness.hpp"

namespace qvn {

std::string_view displayName(AgentHarness harness) {
    return enumTitle(harness);
}

} // namespace qvn
