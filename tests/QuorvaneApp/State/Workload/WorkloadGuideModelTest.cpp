// The Workload guide without a display: the style it opens on and keeps,
// and its two texts against the order they are written in.

#include "QuorvaneApp/State/Workload/WorkloadGuideModel.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvn {
namespace {

// One line per block: "intro", "legend", "rules" or the section's title.
std::vector<std::string> outline(const GuideText& text) {
    std::vector<std::string> lines;
    for (const GuideBlock& block : text.blocks) {
        // A variant holds one alternative at a time, so a block adds at most one line. A block of
        // a kind not tested here would leave no trace in the outline.
        if (std::holds_alternative<GuideIntro>(block)) lines.emplace_back("intro");
        if (std::holds_alternative<GuideLegend>(block)) lines.emplace_back("legend");
        if (std::holds_alternative<GuideRuleList>(block)) lines.emplace_back("rules");
        if (const auto* section = std::get_if<GuideSection>(&block)) lines.push_back(section->title.text);
    }
    return lines;
}

// A new model is built for each style and must say friendly until shown() has run, even when the
// configuration names another style. The first shown() takes the configured style over. After
// choose() the picker's style has to survive a second shown() with the same configuration.
TEST(WorkloadGuideModel, OpensOnTheConfiguredStyleOnceAndKeepsThePickersChoice) {
    for (const UIWritingStyle configured : allCases<UIWritingStyle>()) {
        WorkloadGuideModel model;
        EXPECT_EQ(model.mode(), UIWritingStyle::friendly);
        AppConfig config;
        config.uiStyle = configured;
        model.shown(config);
        EXPECT_EQ(model.mode(), configured);

        // The choice must differ from the configured style. If both were the same, a model that
        // read the configuration again would pass unnoticed.
        const UIWritingStyle other =
            configured == UIWritingStyle::friendly ? UIWritingStyle::technical : UIWritingStyle::friendly;
        model.choose(other);
        // Shown again: the configured style is not read a second time.
        model.shown(config);
        EXPECT_EQ(model.mode(), other);
        // Addresses are compared, not contents: the model has to hand out the very object
        // guideText() returns for the style, not a copy of it.
        EXPECT_EQ(&model.text(), &guideText(other));
    }
}

TEST(WorkloadGuideModel, TheSimpleTextHasTheLegendAndFiveSections) {
    const GuideText& simple = guideText(UIWritingStyle::friendly);
    EXPECT_EQ(simple.spacing, 18);
    EXPECT_EQ(outline(simple),
              (std::vector<std::string>{"intro", "legend", "Memory and CPU", "Eco, Full, Boost, Auto, Default",
                                        "Freeze pauses, Kill quits", "Agent rows", "The ice layer"}));
    // Index 1 is the place of "legend" in the outline above. std::get throws if a block of another
    // kind stands there.
    const auto& legend = std::get<GuideLegend>(simple.blocks[1]);
    EXPECT_EQ(legend.title, uiKey("The two Core readings"));
    // A failed ASSERT ends the test here, so rows[2] below is not read from a shorter list.
    ASSERT_EQ(legend.rows.size(), 3u);
    EXPECT_EQ(legend.rows[0].label, verbatim("live eco · live full · live partial"));
    EXPECT_EQ(legend.rows[2].symbol, "exclamationmark.triangle");
}

TEST(WorkloadGuideModel, TheTechnicalTextPutsTheRuleNotesUnderTheCoreColumn) {
    const GuideText& technical = guideText(UIWritingStyle::technical);
    EXPECT_EQ(technical.spacing, 20);
    EXPECT_EQ(outline(technical),
              (std::vector<std::string>{"intro", "Memory & CPU", "The Core column", "rules",
                                        "Why some rows say “follows …”", "Agent sessions",
                                        "Freeze & Unfreeze (experimental for large apps)", "Kill",
                                        "The ice overlay"}));
    std::vector<std::string> terms;
    // Block 3 is "rules" in the outline. The explanations have to be verbatim, and the terms are
    // gathered in stored order, because the comparison below checks the order as well as the
    // words.
    for (const GuideRuleNote& note : std::get<GuideRuleList>(technical.blocks[3]).notes) {
        EXPECT_EQ(note.explanation.kind, UIText::Kind::verbatim);
        terms.push_back(note.term.text);
    }
    EXPECT_EQ(terms, (std::vector<std::string>{"Eco", "Full", "Boost", "Auto", "Default"}));
    // Block 2 is "The Core column", the section directly before the notes. Its closing colon leads
    // into them, so moving either block or dropping the colon breaks the reading order.
    const auto& core = std::get<GuideSection>(technical.blocks[2]);
    EXPECT_TRUE(core.text.text.ends_with(":")) << "the section introduces the notes";
}

// The intros are keys; what the sections say stays as written.
TEST(WorkloadGuideModel, IntrosAreKeysAndSectionsAreVerbatim) {
    for (const UIWritingStyle style : allCases<UIWritingStyle>()) {
        // Legends and rule lists pass through unchecked here; only intros and sections are held to
        // a kind of text.
        for (const GuideBlock& block : guideText(style).blocks) {
            if (const auto* intro = std::get_if<GuideIntro>(&block)) {
                EXPECT_EQ(intro->text.kind, UIText::Kind::key);
            }
            if (const auto* section = std::get_if<GuideSection>(&block)) {
                EXPECT_EQ(section->title.kind, UIText::Kind::verbatim);
                EXPECT_EQ(section->text.kind, UIText::Kind::verbatim);
            }
        }
    }
}

} // namespace
} // namespace qvn
