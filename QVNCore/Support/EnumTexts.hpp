#pragma once
// Enumerations whose cases have a stored text (the value written in files
// and messages) and, where the interface shows them, a title and a detail.
// Each enumeration gives one table, in case order:
//
//   template <> struct EnumTexts<Mode> {
//       static constexpr std::array<EnumText<Mode>, 2> cases{{
//           {Mode::full, "full", "Full"}, {Mode::eco, "eco", "Eco"}}};
//   };
//
// and gets toString, parseEnum (exact, case-sensitive), allCases, enumTitle
// and enumDetail from it.

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace qvn {

template <class Enum>
struct EnumText {
    Enum value;
    std::string_view rawValue;
    std::string_view title = {};
    std::string_view detail = {};
};

template <class Enum>
struct EnumTexts;

template <class Enum>
concept TextEnum = requires { EnumTexts<Enum>::cases; };

template <TextEnum Enum>
constexpr const EnumText<Enum>& enumText(Enum value) {
    for (const auto& entry : EnumTexts<Enum>::cases) {
        if (entry.value == value) return entry;
    }
    // Only a cast from outside the enumeration's cases gets here.
    return EnumTexts<Enum>::cases.front();
}

template <TextEnum Enum>
constexpr std::string_view toString(Enum value) {
    return enumText(value).rawValue;
}

template <TextEnum Enum>
constexpr std::optional<Enum> parseEnum(std::string_view text) {
    for (const auto& entry : EnumTexts<Enum>::cases) {
        if (entry.rawValue == text) return entry.value;
    }
    return std::nullopt;
}

template <TextEnum Enum>
std::vector<Enum> allCases() {
    std::vector<Enum> cases;
    for (const auto& entry : EnumTexts<Enum>::cases) cases.push_back(entry.value);
    return cases;
}

template <TextEnum Enum>
constexpr std::string_view enumTitle(Enum value) {
    return enumText(value).title;
}

// Nothing for the cases that have no detail text.
template <TextEnum Enum>
constexpr std::optional<std::string_view> enumDetail(Enum value) {
    const std::string_view text = enumText(value).detail;
    if (text.empty()) return std::nullopt;
    return text;
}

} // namespace qvn
