/*
 * Decides which of two workload rows goes first under each sort choice. comesBefore picks a
 * comparator, which compares its main key and falls back to another on a tie, ending with the
 * names in natural order.
 */
#include "QVNCore/Workload/WorkloadOrdering.hpp"

#include "QVNCore/Support/NaturalCompare.hpp"

#include <cmath>

namespace qvn::WorkloadOrdering {
namespace {

// With -1 for a missing value, a row measured at 0 MB still goes before a row with no reading.
std::int64_t memoryOrMissing(const Keys& row) { return row.memoryMB.value_or(-1); }

// A NaN reading (a sample over no elapsed time) counts as missing: compared
// as it is, it would break the strict order the sort relies on.
double cpuOrMissing(const Keys& row) {
    if (!row.cpu || std::isnan(*row.cpu)) return -1.0;
    return *row.cpu;
}

bool byMemoryThenName(const Keys& a, const Keys& b) {
    const std::int64_t memoryA = memoryOrMissing(a);
    const std::int64_t memoryB = memoryOrMissing(b);
    if (memoryA != memoryB) return memoryA > memoryB;
    return naturalLess(a.name, b.name);
}

bool byCpuThenName(const Keys& a, const Keys& b) {
    const double cpuA = cpuOrMissing(a);
    const double cpuB = cpuOrMissing(b);
    if (cpuA != cpuB) return cpuA > cpuB;
    return naturalLess(a.name, b.name);
}

// Ranks go up while memory goes down: of two Eco rows with 200 and 300 MB the larger comes first,
// and an Auto row precedes both.
bool byRuleThenMemory(const Keys& a, const Keys& b) {
    const int rankA = ruleRank(a.rule);
    const int rankB = ruleRank(b.rule);
    if (rankA != rankB) return rankA < rankB;
    return byMemoryThenName(a, b);
}

} // namespace

int ruleRank(std::optional<RuleMode> rule) {
    if (!rule) return 4;
    switch (*rule) {
    case RuleMode::automatic:
        return 0;
    case RuleMode::eco:
        return 1;
    case RuleMode::full:
        return 2;
    case RuleMode::boost:
        return 3;
    }
    return 4;
}

bool comesBefore(WorkloadSort by, const Keys& a, const Keys& b) {
    switch (by) {
    case WorkloadSort::ram:
        return byMemoryThenName(a, b);
    case WorkloadSort::cpu:
        return byCpuThenName(a, b);
    case WorkloadSort::eco:
        return byRuleThenMemory(a, b);
    }
    // False both ways round makes the rows equal, so a stable sort leaves them in place.
    return false;
}

} // namespace qvn::WorkloadOrdering
