#pragma once
// What Nuclear does once everything is given back: shut the Mac down or
// restart it, stored as "shutdown" and "restart".

#include "QVNCore/Support/EnumTexts.hpp"

namespace qvn {

enum class NuclearMode { shutdown, restart };

template <>
struct EnumTexts<NuclearMode> {
    static constexpr std::array<EnumText<NuclearMode>, 2> cases{{
        {NuclearMode::shutdown, "shutdown", "Shut Down"},
        {NuclearMode::restart, "restart", "Restart"},
    }};
};

} // namespace qvn
