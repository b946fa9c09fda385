/*
 * Holds the two guide texts as ordered blocks, the sheet's fixed labels, and the rule for choosing
 * between the texts. Small helpers build the blocks that are shown untranslated, while intros and
 * labels are made as translation keys. Both texts are built once and handed out by reference, so
 * the model stores only a mode and looks the text up each time it is asked. The configured style
 * reaches the mode through the first call of shown; after that only the picker changes it.
 */
#include "QuorvaneApp/State/Workload/WorkloadGuideModel.hpp"

#include "QuorvaneApp/State/SymbolName.hpp"

namespace qvn {
namespace {

// Wraps both strings as verbatim, so callers pass plain literals and cannot turn a section into a
// translation key by accident. The symbol is kept as a view and not copied: its characters must
// outlive the guide text, which lives until the program ends.
GuideSection section(std::string_view symbol, Srgb colour, const char* title, const char* text) {
    return {symbol, colour, verbatim(title), verbatim(text)};
}

// Follows the same two rules as section: the texts are verbatim, and the symbol's characters must
// outlive the row.
GuideLegendRow legendRow(std::string_view symbol, Srgb colour, const char* label, const char* explanation) {
    return {symbol, colour, verbatim(label), verbatim(explanation)};
}

// A note has no symbol or colour of its own; it reads as part of the section placed before the
// list.
GuideRuleNote ruleNote(const char* term, const char* explanation) { return {verbatim(term), verbatim(explanation)}; }

// The wording repeats behaviour that is coded elsewhere, such as the order of the By Eco sort and
// what Freeze and Kill do, so a change there needs a matching change here and in the technical
// text.
GuideText simpleText() {
    // The first value is the spacing between blocks, then come the blocks in the order they are
    // shown. The legend stands right after the intro, so the badge and rule words are explained
    // before the sections use them.
    return {18,
            {
                GuideIntro{uiKey("Workload shows what is using your Mac, and lets you slow it down or pause it. Nothing here is a benchmark; the numbers come from macOS.")},
                GuideLegend{
                    uiKey("The two Core readings"),
                    {
                        legendRow(symbolName("dot.radiowaves.left.and.right"), palette::teal,
                                  "live eco · live full · live partial", "What macOS is doing right now."),
                        legendRow(symbolName("hand.tap"), palette::amber, "Eco · Full · Auto · Default",
                                  "The rule you set. A badge can differ until the next tick."),
                        legendRow(symbolName("exclamationmark.triangle"), palette::orange, "bin · partial stop",
                                  "A bare binary has no app bundle; a partial stop means only some processes are paused."),
                    }},
                section(symbolName("memorychip"), palette::teal, "Memory and CPU",
                        "By RAM puts the biggest memory users on top. By CPU puts the busiest on top. By Eco groups apps by the rule you gave them: Auto, then Eco, then Full, then Default."),
                section(symbolName("cpu"), palette::teal, "Eco, Full, Boost, Auto, Default",
                        "Eco makes an app cooler and easier on the battery. Full is the normal macOS scheduler. Boost adds the highest QoS tiers on top. Auto is Eco in the background and Full when the app is in front. Default removes the rule."),
                section(symbolName("snowflake"), palette::teal, "Freeze pauses, Kill quits",
                        "Freeze is experimental for large apps. It stops the app and its helpers without closing it. It does not free RAM, and it is reversible, but a big app can take seconds to wake. Kill asks the app to quit and force-quits only what refuses. Unsaved work can be lost."),
                section(symbolName("person.2"), palette::amber, "Agent rows",
                        "A row marked agent is Claude Code, Codex or OpenCode running in Orca, Terminal or another app. Project is the folder it is working in; Source is the app that launched it. The controls are the same as for any app."),
                section(symbolName("sparkles"), palette::teal, "The ice layer",
                        "Frozen apps can show an optional ice overlay. Choose its look and animation in Workload → Settings. Freezing works with the overlay off."),
            }};
}

// Covers the same ground in more detail, with a list of rule notes where the simple text has a
// legend. The two-second wait before a force quit is also stated in the Kill button's help and in
// the Kill alert, so the three must change together.
GuideText technicalText() {
    // The section on the Core column ends with a colon that leads into the rule list, so the list
    // has to stay directly behind it.
    return {20,
            {
                GuideIntro{uiKey("Workload gives you an honest look at what your Mac is doing, and a few levers to change it. Nothing here is a benchmark; the numbers are read from the kernel.")},
                section(symbolName("chart.bar.xaxis"), palette::teal, "Memory & CPU",
                        "Memory is the same phys_footprint Activity Monitor reports, not the smaller RSS number. CPU is a live delta between samples; a lifetime average would make an app that has been idle for an hour look busy forever."),
                section(symbolName("cpu"), palette::teal, "The Core column",
                        "It has two parts. The badge — live eco, live full, or live partial — is what the kernel is doing right now. “Partial” means the app's helpers have mixed priorities. The buttons are the rule you set:"),
                GuideRuleList{{
                    ruleNote("Eco", "Nudges this app and every helper it spawned toward the efficiency cores. Cooler and easier on the battery."),
                    ruleNote("Full", "Restores the normal macOS scheduler. macOS has no API to pin an app to performance cores, so Full means “not demoted”, not “maximum power”."),
                    ruleNote("Boost", "Full plus the highest latency and throughput QoS tiers. A stronger hint to the scheduler, still not a P-core pin and not a CPU quota."),
                    ruleNote("Auto", "Eco while the app is in the background, Full when it is in front."),
                    ruleNote("Default", "No preference: remove the rule and let macOS schedule the app normally. The live badge still shows what the kernel is doing."),
                }},
                section(symbolName("link"), palette::amber, "Why some rows say “follows …”",
                        "A bare binary such as claude.exe has no app bundle, so it cannot own a bundle rule. It inherits the rule of the app that launched it. Its Core cell shows that app's rule and lets you set it there — that steers the whole terminal session. There are no Full/Eco/Auto buttons on a binary row because a control that targeted only the binary would be a lie."),
                section(symbolName("person.2"), palette::teal, "Agent sessions",
                        "Claude Code, Codex and OpenCode sessions are rows in the same table. Project is the session's working directory; Source is the app that launched it (Orca, Terminal, iTerm, VS Code). Auto means Full while that source app is frontmost, Eco otherwise. A rule can target one session, a project folder or a whole harness."),
                section(symbolName("snowflake"), palette::teal, "Freeze & Unfreeze (experimental for large apps)",
                        "Freeze pauses the app and every child process it spawned. CPU drops to zero immediately; memory does not — freezing does not hand RAM back. Frozen windows get the optional ice layer and an Unfreeze pill. A frozen app cannot answer its own Dock icon, so recover it from Workload, the Quorvane Dock menu, or the menu bar. Unfreeze resumes the whole tree, and Unfreeze All does every frozen app at once."),
                section(symbolName("xmark.octagon"), palette::orange, "Kill",
                        "A gentler force quit: the app is asked to quit first, and only force-quit if it is still there after two seconds. Unsaved work can be lost. This is the only destructive button in Workload."),
                section(symbolName("sparkles"), palette::teal, "The ice overlay",
                        "Choose Off, Frost, Edge or Glass; whether it appears only on the frontmost app or stays on the visible part of a background app; and Melt, Fade or None for the unfreeze animation — all in Workload → Settings. Freezing works even with the overlay off."),
            }};
}

} // namespace

// Both texts are built on the first call, whichever style is asked for, and live until the program
// ends. Callers may therefore keep the reference, and switching the style back and forth builds
// nothing again.
const GuideText& guideText(UIWritingStyle style) {
    static const GuideText simple = simpleText();
    static const GuideText technical = technicalText();
    // Every style other than technical gets the simple text, so a style added later would show
    // that one until it is handled here.
    return style == UIWritingStyle::technical ? technical : simple;
}

// These labels do not depend on the mode, so switching the text leaves the header and footer as
// they are.
const GuideChrome& guideChrome() {
    // The values are matched by position: title, subtitle, done, footer. All four are the same
    // type, so a swapped pair would still compile.
    static const GuideChrome chrome{
        uiKey("How Workload works"),
        uiKey("What the numbers and buttons mean"),
        uiKey("Done"),
        uiKey("Freeze is reversible. Kill is the only destructive action."),
    };
    return chrome;
}

// With technical configured, the first call sets technical. If the user then picks friendly and
// the configuration arrives again, the early return keeps friendly.
void WorkloadGuideModel::shown(const AppConfig& config) {
    if (shown_) return;
    // Nothing in the class clears this flag, so taking the configured style again needs a new
    // model object.
    shown_ = true;
    // A choice made before the first call is overwritten here, because choose does not set the
    // flag.
    mode_ = config.uiStyle;
}

} // namespace qvn
