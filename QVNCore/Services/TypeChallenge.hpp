#pragma once
// The typing challenge: one fixed sentence typed exactly.

#include <string_view>

namespace qvn {

struct TypeChallenge {
    static constexpr std::string_view passage = "Focus is a decision I make once, not a negotiation I repeat.";

    // The text without surrounding white space and line breaks must be the
    // passage, capitals, punctuation and inner spacing included.
    static bool validate(std::string_view typed);

    bool operator==(const TypeChallenge&) const = default;
};

} // namespace qvn
