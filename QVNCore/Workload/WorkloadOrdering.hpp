#pragma once
// Orders the Workload table's rows, whatever their type: the caller passes
// accessors for the four keys, and they are called afresh for every
// comparison, so they should be cheap and stable.

#include "QVNCore/Workload/RuleMode.hpp"
#include "QVNCore/Workload/WorkloadSort.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace qvn {

namespace WorkloadOrdering {

// The position of a rule under the "By rule" order: Auto, Eco, Full, Boost,
// then rows without a rule.
int ruleRank(std::optional<RuleMode> rule);

// One row's keys as a comparison sees them; `name` borrows from the row.
struct Keys {
    std::string_view name;
    std::optional<std::int64_t> memoryMB;
    std::optional<double> cpu;
    std::optional<RuleMode> rule;
};

// Whether `a` goes before `b`. Rows without a memory or CPU value go after
// every row with one.
bool comesBefore(WorkloadSort by, const Keys& a, const Keys& b);

// The rows in the chosen order; rows equal on every key keep their order.
template <class Row, class Name, class MemoryMB, class Cpu, class Rule>
std::vector<Row> sorted(std::vector<Row> rows, WorkloadSort by, Name name, MemoryMB memoryMB, Cpu cpu, Rule rule) {
    std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
        // Bound to references so that names returned by value outlive the
        // comparison.
        const auto& nameA = name(a);
        const auto& nameB = name(b);
        return comesBefore(by, Keys{nameA, memoryMB(a), cpu(a), rule(a)}, Keys{nameB, memoryMB(b), cpu(b), rule(b)});
    });
    return rows;
}

} // namespace WorkloadOrdering

} // namespace qvn
