#pragma once
// The one ordering of names the system shows: the order of a file browser's
// list. Letters compare without regard to case first ("apple" < "Banana"),
// runs of digits by their numeric value ("file2" < "file10"), accents count
// ("e" < "é" < "f"); case and then the bytes only break ties, so two
// different names never compare equal and sorting is deterministic.

#include <compare>
#include <string_view>

namespace qvn {

std::strong_ordering naturalCompare(std::string_view a, std::string_view b);

inline bool naturalLess(std::string_view a, std::string_view b) {
    return naturalCompare(a, b) < 0;
}

} // namespace qvn
