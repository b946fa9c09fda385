#pragma once
// One app's Focus mode as the Focus tab and the control API name it. It is
// not stored: it follows from the Focus rules' three sets and the vault.

#include "QVNCore/Support/EnumTexts.hpp"

#include <array>

namespace qvn {

enum class FocusAppMode { off, hide, block, vault };

template <>
struct EnumTexts<FocusAppMode> {
    static constexpr std::array<EnumText<FocusAppMode>, 4> cases{{
        {FocusAppMode::off, "Off"},
        {FocusAppMode::hide, "Hide"},
        {FocusAppMode::block, "Block"},
        {FocusAppMode::vault, "Vault"},
    }};
};

} // namespace qvn
