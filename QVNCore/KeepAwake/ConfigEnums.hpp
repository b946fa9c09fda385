/*
 * Ties each enumerated setting to the text stored in the configuration and to the wording shown to
 * the user. Each EnumTexts specialisation is a compile-time table, and enumMemberOr() reads a
 * stored text back through parseEnum(). Adding an enumerator means extending its table and, for
 * the language and the intensity, the switches that turn values into codes and thresholds.
 */
#pragma once
// The enumerated settings of the configuration file, with the texts stored
// in the file and shown by the settings pickers.

#include "QVNCore/Support/EnumTexts.hpp"
#include "QVNCore/Support/JsonMembers.hpp"

#include <optional>
#include <string_view>

namespace qvn {

enum class FrostEffect { off, frost, edge, glass };
enum class FrostVisibility { frontmost, always };
enum class FrostAnimation { melt, fade, none };
enum class AppLanguage { system, english, chinese };
enum class UIWritingStyle { friendly, technical };
enum class AppIconVariant { dark, light };
// Listed from the latest to the earliest to act: the temperature presets fall from 90 to 74 and
// the workload presets from 90 to 60.
enum class BackpackIntensity { lenient, moderate, aggressive };
// Chooses which reading drives the trigger; giving sleep back still looks at heat under either
// choice.
enum class BackpackBasis { temperature, workload };
// The order applies within the blacklisted apps and within the others, because blacklisted apps
// are taken first in every mode.
enum class BackpackFreezeOrder { usage, importance, myList };

// A row holds the enumerator, its stored text, its label and, where given, a description. The
// label and description can be reworded freely, but a changed stored text is no longer recognised
// in existing files, and enumMemberOr() then returns its fallback.
template <>
struct EnumTexts<FrostEffect> {
    // The count must match the rows: too many rows do not compile, while too few leave a
    // value-initialised row at the end.
    static constexpr std::array<EnumText<FrostEffect>, 4> cases{{
        {FrostEffect::off, "off", "Off", "No overlay; freezing still stops the app."},
        {FrostEffect::frost, "frost", "Frost", "Full ice with crystals, cracks and a melting unfreeze."},
        {FrostEffect::edge, "edge", "Edge", "Icy edges with a clear centre."},
        {FrostEffect::glass, "glass", "Glass", "Clean tinted glass with a soft sheen."},
    }};
};

template <>
struct EnumTexts<FrostVisibility> {
    static constexpr std::array<EnumText<FrostVisibility>, 2> cases{{
        {FrostVisibility::frontmost, "frontmost", "Front only",
         "Ice appears only while the frozen app is the active window."},
        {FrostVisibility::always, "always", "All windows",
         "Ice stays on every visible window, even when another app is in front."},
    }};
};

template <>
struct EnumTexts<FrostAnimation> {
    static constexpr std::array<EnumText<FrostAnimation>, 3> cases{{
        {FrostAnimation::melt, "melt", "Melt",
         "Ice melts outward from the Unfreeze button; shards fall and droplets run."},
        {FrostAnimation::fade, "fade", "Fade", "The ice fades out in place."},
        {FrostAnimation::none, "none", "None", "The ice disappears immediately."},
    }};
};

// The stored texts here are language codes rather than enumerator names. They agree with
// appleLanguageCode() for English and Chinese; "system" has no code and gives nothing there.
template <>
struct EnumTexts<AppLanguage> {
    static constexpr std::array<EnumText<AppLanguage>, 3> cases{{
        {AppLanguage::system, "system", "System"},
        {AppLanguage::english, "en", "English"},
        {AppLanguage::chinese, "zh-Hans", "\xE7\xAE\x80\xE4\xBD\x93\xE4\xB8\xAD\xE6\x96\x87"},
    }};
};

template <>
struct EnumTexts<UIWritingStyle> {
    static constexpr std::array<EnumText<UIWritingStyle>, 2> cases{{
        {UIWritingStyle::friendly, "friendly", "Simple",
         "Short labels, icons and a legend. Best if you just want the app to keep the Mac awake."},
        {UIWritingStyle::technical, "technical", "Technical",
         "Explains the scheduler, the kernel readings and the limits of each control."},
    }};
};

template <>
struct EnumTexts<AppIconVariant> {
    static constexpr std::array<EnumText<AppIconVariant>, 2> cases{{
        {AppIconVariant::dark, "dark", "Dark", "Charcoal tile with blue, white and coral quorvane marks."},
        {AppIconVariant::light, "light", "Light", "Warm ivory tile with blue, graphite and coral quorvane marks."},
    }};
};

// These rows carry wording only. The numbers behind each level live in temperatureC(),
// workloadPercent() and thermalTrigger(), so a change of behaviour there may need a new
// description here.
template <>
struct EnumTexts<BackpackIntensity> {
    static constexpr std::array<EnumText<BackpackIntensity>, 3> cases{{
        {BackpackIntensity::lenient, "lenient", "Lenient",
         "Acts only when the Mac is already hot. Least intrusive, warmest bag."},
        {BackpackIntensity::moderate, "moderate", "Moderate",
         "Acts at the first sustained thermal warning. A sensible default."},
        {BackpackIntensity::aggressive, "aggressive", "Aggressive",
         "Acts early and freezes more. Coolest bag, most apps paused."},
    }};
};

template <>
struct EnumTexts<BackpackBasis> {
    static constexpr std::array<EnumText<BackpackBasis>, 2> cases{{
        {BackpackBasis::temperature, "temperature", "Temperature"},
        {BackpackBasis::workload, "workload", "Workload"},
    }};
};

// The stored "myList" keeps its capital letter, unlike the other texts in this table. Apps missing
// from the user's list are still candidates and are sorted among themselves by usage.
template <>
struct EnumTexts<BackpackFreezeOrder> {
    static constexpr std::array<EnumText<BackpackFreezeOrder>, 3> cases{{
        {BackpackFreezeOrder::usage, "usage", "By usage", "Freeze the biggest CPU and memory users first."},
        {BackpackFreezeOrder::importance, "importance", "By importance",
         "Freeze background helpers and bare binaries before the apps you are likely to return to."},
        {BackpackFreezeOrder::myList, "myList", "My list", "Follow the order below; apps not on the list come last."},
    }};
};

// The language code handed to the system's language preference; nothing for
// following the system.
std::optional<std::string_view> appleLanguageCode(AppLanguage language);

// The name of the icon image of the variant.
std::string_view resourceName(AppIconVariant variant);

// Trigger thresholds of a preset, used when no own threshold is set.
double temperatureC(BackpackIntensity intensity);
double workloadPercent(BackpackIntensity intensity);

// The configuration's reading rule for an enumerated member: absent, null or
// a text that is none of the stored texts gives `fallback`; a value that is
// not a text throws JsonError.
template <TextEnum Enum>
Enum enumMemberOr(const nlohmann::json& object, const std::string& key, Enum fallback) {
    // An empty result stands for both an absent member and null; the wrong type has already thrown
    // by this point.
    const auto text = optionalString(object, key);
    if (!text) return fallback;
    // A text such as "tepid" for the intensity matches no row and gives the fallback, so one
    // unknown word does not make the whole configuration unreadable.
    return parseEnum<Enum>(*text).value_or(fallback);
}

} // namespace qvn
