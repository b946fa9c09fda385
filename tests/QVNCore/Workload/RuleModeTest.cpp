/*
 * Checks through one table each rule mode's stored text in both directions, whether it counts as
 * full-like, and the taskpolicy arguments built for a pid.
 */
#include "QVNCore/Workload/RuleMode.hpp"

#include <gtest/gtest.h>

namespace qvn {
namespace {

using Strings = std::vector<std::string>;

TEST(RuleMode, StoredTextsArgumentsAndFullness) {
    // Full and automatic produce the same arguments and differ only in text and fullness.
    const struct {
        RuleMode mode;
        const char* text;
        bool fullLike;
        Strings arguments;
    } cases[] = {
        {RuleMode::full, "full", true, {"-B", "-p", "4242"}},
        {RuleMode::eco, "eco", false, {"-b", "-p", "4242"}},
        {RuleMode::automatic, "auto", false, {"-B", "-p", "4242"}},
        {RuleMode::boost, "boost", true, {"-B", "-t", "0", "-l", "0", "-p", "4242"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toString(c.mode), c.text);
        EXPECT_EQ(parseEnum<RuleMode>(c.text), c.mode);
        EXPECT_EQ(isFullLike(c.mode), c.fullLike) << c.text;
        EXPECT_EQ(taskpolicyArguments(c.mode, 4242), c.arguments) << c.text;
    }
    // "automatic" is refused because that mode is stored as "auto".
    for (const char* other : {"Full", "automatic", "", " eco", "default"}) {
        EXPECT_FALSE(parseEnum<RuleMode>(other)) << other;
    }
}

} // namespace
} // namespace qvn
