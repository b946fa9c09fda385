#pragma once
// A message across the top of the dashboard. Every banner made gets a new
// id, so the same text shown twice is two banners.

#include "QuorvaneApp/State/Tone.hpp"
#include "QVNCore/Support/Uuid.hpp"

#include <string>

namespace qvn {

struct Banner {
    Uuid id;
    std::string text;
    Tone tone = Tone::info;

    static Banner make(std::string text, Tone tone);

    bool operator==(const Banner&) const = default;
};

} // namespace qvn
