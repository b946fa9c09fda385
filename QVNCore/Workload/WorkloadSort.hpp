#pragma once
// The three orders the Workload table offers in its picker. Not persisted.

#include "QVNCore/Support/EnumTexts.hpp"

namespace qvn {

enum class WorkloadSort { ram, cpu, eco };

template <>
struct EnumTexts<WorkloadSort> {
    static constexpr std::array<EnumText<WorkloadSort>, 3> cases{{
        {WorkloadSort::ram, "ram", "By RAM", "Largest memory footprint first."},
        {WorkloadSort::cpu, "cpu", "By CPU", "Busiest app first."},
        {WorkloadSort::eco, "eco", "By rule",
         "Grouped by the rule you set, not the live badge: Auto \u2192 Eco \u2192 Full \u2192 Boost \u2192 Default. "
         "A binary follows the rule of the app that launched it."},
    }};
};

} // namespace qvn
