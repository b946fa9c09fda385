/*
 * Follows the life of the overlay's groups, keyed by application name, without opening windows.
 * The settings come in as functions that the overlay calls, so a test can change the effect
 * between steps and then have it reapplied. Groups are created by show and closed by melt, prune,
 * tearDown or an effect that is off.
 */
#include "QuorvaneApp/State/FrostOverlay.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvn {
namespace {

SampledApp app(const std::string& name) {
    SampledApp sampled;
    sampled.name = name;
    return sampled;
}

TEST(WindowlessFrostOverlay, GroupsFollowShowMeltPruneAndTheEffect) {
    FrostEffect effect = FrostEffect::frost;
    WindowlessFrostOverlay overlay({[&] { return effect; }, [] { return FrostVisibility::always; },
                                    [] { return FrostAnimation::melt; }, {}});
    overlay.show(app("Safari"));
    overlay.show(app("Safari"));
    overlay.show(app("Mail"));
    overlay.show(app("Notes"));
    // A copy of the entry, which keeps the group readable once the overlay has dropped it.
    const auto safari = overlay.groups().at("Safari");
    EXPECT_EQ(overlay.groupNames(), (std::vector<std::string>{"Mail", "Notes", "Safari"}));

    overlay.melt("Mail", true);
    overlay.melt("Unknown", true);
    // The argument lists the names to keep, so Safari goes, while the earlier melt of an unknown
    // name changed nothing.
    overlay.prune({"Notes"});
    EXPECT_EQ(overlay.groupNames(), std::vector<std::string>{"Notes"});
    EXPECT_TRUE(safari->closed);

    effect = FrostEffect::glass;
    overlay.reapplySettings();
    EXPECT_EQ(overlay.groupNames(), std::vector<std::string>{"Notes"});
    effect = FrostEffect::off;
    // Taken before the reapply that removes the entry; at would throw afterwards.
    const auto notes = overlay.groups().at("Notes");
    overlay.reapplySettings();
    EXPECT_TRUE(overlay.groupNames().empty());
    EXPECT_TRUE(notes->closed);
    overlay.show(app("Safari"));
    EXPECT_TRUE(overlay.groupNames().empty());  // nothing while the effect is off
}

TEST(WindowlessFrostOverlay, TearDownClosesEveryGroup) {
    WindowlessFrostOverlay overlay({[] { return FrostEffect::edge; }, [] { return FrostVisibility::frontmost; },
                                    [] { return FrostAnimation::none; }, {}});
    overlay.show(app("Safari"));
    const auto safari = overlay.groups().at("Safari");
    overlay.tearDown();
    EXPECT_TRUE(safari->closed);
    EXPECT_TRUE(overlay.groupNames().empty());
}

} // namespace
} // namespace qvn
