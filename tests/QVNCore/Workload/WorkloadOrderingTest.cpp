/*
 * These tests pin down the order of workload rows under each sort, and the texts and raw values of
 * the sorts themselves. Rows are plain structs that reach the sorter through accessor functions,
 * and most checks compare only the resulting names. The sort key decides first, a missing value
 * goes behind every present one, and ties end with a comparison of names. Only the sort by rule
 * looks at memory in between.
 */
#include "QVNCore/Workload/WorkloadOrdering.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace qvn {
namespace {

using Names = std::vector<std::string>;

struct Row {
    std::string name;
    // An empty optional means there is no reading, which sorts differently from a reading of 0.
    std::optional<std::int64_t> memoryMB;
    std::optional<double> cpu;
    std::optional<RuleMode> rule;
};

std::vector<Row> sortRows(const std::vector<Row>& rows, WorkloadSort by) {
    // The name comes back by value, as a row type that builds it would give it.
    return WorkloadOrdering::sorted(
        rows, by, [](const Row& row) { return std::string(row.name); },
        [](const Row& row) { return row.memoryMB; }, [](const Row& row) { return row.cpu; },
        [](const Row& row) { return row.rule; });
}

Names names(const std::vector<Row>& rows) {
    Names result;
    for (const Row& row : rows) result.push_back(row.name);
    return result;
}

Names sortedNames(const std::vector<Row>& rows, WorkloadSort by) { return names(sortRows(rows, by)); }

TEST(WorkloadSort, CasesTextsAndParsing) {
    EXPECT_EQ(allCases<WorkloadSort>(), (std::vector{WorkloadSort::ram, WorkloadSort::cpu, WorkloadSort::eco}));
    const struct {
        WorkloadSort sort;
        const char* raw;
        const char* title;
        const char* detail;
    } cases[] = {
        {WorkloadSort::ram, "ram", "By RAM", "Largest memory footprint first."},
        {WorkloadSort::cpu, "cpu", "By CPU", "Busiest app first."},
        {WorkloadSort::eco, "eco", "By rule",
         "Grouped by the rule you set, not the live badge: Auto \u2192 Eco \u2192 Full \u2192 Boost \u2192 Default. "
         "A binary follows the rule of the app that launched it."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toString(c.sort), c.raw);
        EXPECT_EQ(enumTitle(c.sort), c.title);
        EXPECT_EQ(enumDetail(c.sort), c.detail);
        EXPECT_EQ(parseEnum<WorkloadSort>(c.raw), c.sort);
    }
    // Parsing takes the raw value exactly: other capitals, a leading space and the word from the
    // title "By rule" are all refused, since that sort's raw value is "eco".
    for (const char* other : {"RAM", "", "Eco", " cpu", "rule"}) {
        EXPECT_FALSE(parseEnum<WorkloadSort>(other)) << other;
    }
}

TEST(WorkloadOrdering, RuleRanks) {
    EXPECT_EQ(WorkloadOrdering::ruleRank(RuleMode::automatic), 0);
    EXPECT_EQ(WorkloadOrdering::ruleRank(RuleMode::eco), 1);
    EXPECT_EQ(WorkloadOrdering::ruleRank(RuleMode::full), 2);
    EXPECT_EQ(WorkloadOrdering::ruleRank(RuleMode::boost), 3);
    // Having no rule ranks behind every mode, so such rows close the list.
    EXPECT_EQ(WorkloadOrdering::ruleRank(std::nullopt), 4);
}

TEST(WorkloadOrdering, ByRamLargestFirstThenMissingThenName) {
    const std::vector<Row> rows = {
        {"small", 512, 90.0, {}}, {"none", {}, 99.0, {}}, {"big", 2048, 1.0, {}},
        {"App 10", 100, {}, {}},  {"App 9", 100, {}, {}},
    };
    // The 99 % CPU of "none" does not help it, as its memory is missing. The tie at 100 MB is
    // settled by name with digits read as numbers, so 9 comes before 10.
    EXPECT_EQ(sortedNames(rows, WorkloadSort::ram), (Names{"big", "small", "App 9", "App 10", "none"}));
}

TEST(WorkloadOrdering, ByCpuBusiestFirstAndMemoryPlaysNoPart) {
    const std::vector<Row> rows = {
        {"idle", {}, {}, {}},         {"zero", 10, 0.0, {}},       {"Zed", 4000, 25.0, {}},
        {"alpha", 1, 25.0, {}},       {"busy", 1, 80.5, {}},
    };
    // At 25 % each, "alpha" precedes "Zed" although Zed holds 4000 MB and a capital Z would come
    // first in byte order. A reading of 0.0 still beats none.
    EXPECT_EQ(sortedNames(rows, WorkloadSort::cpu), (Names{"busy", "alpha", "Zed", "zero", "idle"}));
}

TEST(WorkloadOrdering, ByRuleThenMemoryThenName) {
    const std::vector<Row> rows = {
        {"boosted", 1, {}, RuleMode::boost}, {"plain", 9000, {}, {}},           {"auto", 1, {}, RuleMode::automatic},
        {"full", 1, {}, RuleMode::full},     {"eco small", 100, {}, RuleMode::eco}, {"eco big", 300, {}, RuleMode::eco},
        {"eco b", {}, {}, RuleMode::eco},    {"eco a", {}, {}, RuleMode::eco},
    };
    // "plain" is last despite its 9000 MB because the rule outweighs memory. Within eco, 300
    // precedes 100, and the two rows without memory follow by name.
    EXPECT_EQ(sortedNames(rows, WorkloadSort::eco),
              (Names{"auto", "eco big", "eco small", "eco a", "eco b", "full", "boosted", "plain"}));
}

TEST(WorkloadOrdering, LeavesTheInputAloneAndKeepsEveryRow) {
    const std::vector<Row> rows = {{"b", 1, {}, {}}, {"a", 2, {}, {}}, {"c", 3, {}, {}}};
    EXPECT_EQ(sortedNames(rows, WorkloadSort::ram), (Names{"c", "a", "b"}));
    // The sort works on a copy, so the caller's rows keep their order.
    EXPECT_EQ(names(rows), (Names{"b", "a", "c"}));
    EXPECT_TRUE(sortRows({}, WorkloadSort::cpu).empty());
}

// A CPU reading taken over no elapsed time is NaN; it must neither break the
// sort nor outrank a real reading.
TEST(WorkloadOrdering, NanCpuSortsAsMissing) {
    std::vector<Row> rows;
    for (int index = 0; index < 60; ++index) {
        // Every third row gets NaN: 20 of 60, from p0 to p57. NaN compares false with everything,
        // so a plain comparison would give the sort no consistent order.
        const double cpu = index % 3 == 0 ? std::numeric_limits<double>::quiet_NaN() : index;
        rows.push_back({"p" + std::to_string(index), index, cpu, {}});
    }
    rows.push_back({"missing", 1, {}, {}});
    const std::vector<Row> result = sortRows(rows, WorkloadSort::cpu);
    ASSERT_EQ(result.size(), rows.size());
    EXPECT_EQ(result.front().name, "p59");
    std::size_t firstWithout = 0;
    // Counts the leading rows with a real reading. Reaching 40, the number of such rows, shows
    // that none is stranded behind a NaN or a missing value.
    while (firstWithout < result.size() && result[firstWithout].cpu && !std::isnan(*result[firstWithout].cpu)) {
        ++firstWithout;
    }
    EXPECT_EQ(firstWithout, 40u);
    EXPECT_EQ(result[firstWithout].name, "missing");
    EXPECT_EQ(result[firstWithout + 1].name, "p0");
    // NaN and missing form one group ordered by name, so "missing" leads and p57 ends it.
    // Comparing digits as characters would have put p9 last.
    EXPECT_EQ(result.back().name, "p57");
}

} // namespace
} // namespace qvn
