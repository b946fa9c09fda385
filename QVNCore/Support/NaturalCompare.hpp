#pragma once
// The one ordering of names the system shows: the order of a file browser's
// list. Letters compare without regard to case first ("apple" < "Banana"),
// runs of digits by their numeric value ("file2" < "file10"), accents count
// ("e" < "é" < "f"); case and then the bytes only break ties, so two
// different names never compare equal and sorting is deterministic.
// Letters follow the rules of the process's language (as ICU reads it from
// the environment: "ö" after "z" in Swedish, Chinese by pinyin); without one
// (the C or POSIX locale) the root locale's rules apply.

#include <compare>
#include <string_view>

namespace qvn {

std::strong_ordering naturalCompare(std::string_view a, std::string_view b);

// The same ordering under the rules of `locale` ("sv_SE", "zh"); an empty
// name gives the root locale's.
std::strong_ordering naturalCompareIn(std::string_view locale, std::string_view a, std::string_view b);

inline bool naturalLess(std::string_view a, std::string_view b) {
    return naturalCompare(a, b) < 0;
}

} // namespace qvn
