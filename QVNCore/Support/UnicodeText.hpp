#pragma once
// Text operations that need the Unicode tables (through ICU).

#include <string>
#include <string_view>

namespace qvn {

// Lower case by the root locale's rules.
std::string lowercased(std::string_view text);

// Each word's first letter upper case and its other letters lower case, by
// the root locale's rules and word boundaries: "vAULT" gives "Vault".
std::string capitalized(std::string_view text);

// Whether `query` occurs in `text` once both are case-folded in full
// ("STRASSE" is in "Straße"); an empty query is in every text. The one
// test the searches of the interface use.
bool containsIgnoringCase(std::string_view text, std::string_view query);

} // namespace qvn
