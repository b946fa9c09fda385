#pragma once
// What a feedback report is about, stored as "bug", "idea" or "praise".

#include "QVNCore/Support/EnumTexts.hpp"

namespace qvn {

enum class FeedbackCategory { bug, idea, praise };

template <>
struct EnumTexts<FeedbackCategory> {
    static constexpr std::array<EnumText<FeedbackCategory>, 3> cases{{
        {FeedbackCategory::bug, "bug", "Bug"},
        {FeedbackCategory::idea, "idea", "Idea"},
        {FeedbackCategory::praise, "praise", "Praise"},
    }};
};

} // namespace qvn
