#pragma once
// Enumerations whose titles and details the views show as translation keys.
// Their texts stay in the enumerations' own tables; this file lists each
// such enumeration once, so the translation can be checked against them.
// The energy labels, chosen by score, are listed here too.

#include "QuorvaneApp/State/UIText.hpp"
#include "QVNCore/Support/EnumTexts.hpp"

#include <string>
#include <vector>

namespace qvn {

// The case's title as a key; an enumeration without titles shows its raw
// value (the dashboard's tabs).
template <TextEnum Enum>
UIText titleKey(Enum value) {
    const std::string_view title = enumTitle(value);
    return uiKey(title.empty() ? toString(value) : title);
}

// The case's detail as a key; empty for a case without one.
template <TextEnum Enum>
UIText detailKey(Enum value) {
    return uiKey(enumDetail(value).value_or(""));
}

// Every title and detail of the enumerations listed here, in table order;
// the details of those that show them verbatim are left out.
std::vector<std::string> keyedEnumTexts();

} // namespace qvn
