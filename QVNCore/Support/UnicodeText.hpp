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

} // namespace qvn
