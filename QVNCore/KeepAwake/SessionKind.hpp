#pragma once
// Whether a keep-awake session runs, and whether it counts down.

#include "QVNCore/Support/EnumTexts.hpp"

namespace qvn {

enum class SessionKind { idle, timed, forever };

template <>
struct EnumTexts<SessionKind> {
    static constexpr std::array<EnumText<SessionKind>, 3> cases{{
        {SessionKind::idle, "idle"},
        {SessionKind::timed, "timed"},
        {SessionKind::forever, "forever"},
    }};
};

} // namespace qvn
