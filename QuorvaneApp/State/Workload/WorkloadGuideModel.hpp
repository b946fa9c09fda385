#pragma once
// The Workload guide: which of its two texts shows, and the texts as data.
// The mode starts Simple and takes the configured style once, when the
// sheet is shown; the picker changes it for this showing only and writes
// nothing, and later configuration changes leave it alone.
//
// The header, the segment labels, "Done", the intros, the legend's title
// and the footer are keys; the section titles and texts, the legend rows
// and the rule notes are shown as written, in every language.

#include "QuorvaneApp/State/Kit/Palette.hpp"
#include "QuorvaneApp/State/UIText.hpp"
#include "QVNCore/KeepAwake/AppConfig.hpp"

#include <string_view>
#include <variant>
#include <vector>

namespace qvn {

struct GuideSection {
    std::string_view symbol;
    Srgb colour;
    UIText title;
    UIText text;

    bool operator==(const GuideSection&) const = default;
};

struct GuideLegendRow {
    std::string_view symbol;
    Srgb colour;
    UIText label;
    UIText explanation;

    bool operator==(const GuideLegendRow&) const = default;
};

// The Simple text's card of the Core column's readings.
struct GuideLegend {
    UIText title;
    std::vector<GuideLegendRow> rows;

    bool operator==(const GuideLegend&) const = default;
};

struct GuideRuleNote {
    UIText term;
    UIText explanation;

    bool operator==(const GuideRuleNote&) const = default;
};

// The Technical text's notes on each rule, under "The Core column".
struct GuideRuleList {
    std::vector<GuideRuleNote> notes;

    bool operator==(const GuideRuleList&) const = default;
};

struct GuideIntro {
    UIText text;

    bool operator==(const GuideIntro&) const = default;
};

using GuideBlock = std::variant<GuideIntro, GuideLegend, GuideSection, GuideRuleList>;

struct GuideText {
    // Between the blocks.
    int spacing = 0;
    std::vector<GuideBlock> blocks;
};
// The Simple text for friendly, the Technical one for technical.
const GuideText& guideText(UIWritingStyle style);

struct GuideChrome {
    UIText title;
    UIText subtitle;
    UIText done;
    UIText footer;
};
const GuideChrome& guideChrome();

class WorkloadGuideModel {
public:
    UIWritingStyle mode() const { return mode_; }
    // The configured style, the first time only.
    void shown(const AppConfig& config);
    void choose(UIWritingStyle style) { mode_ = style; }
    const GuideText& text() const { return guideText(mode_); }

private:
    UIWritingStyle mode_ = UIWritingStyle::friendly;
    bool shown_ = false;
};

} // namespace qvn
