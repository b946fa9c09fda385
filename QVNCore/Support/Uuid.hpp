#pragma once
// Random (version 4) UUIDs in the standard text form with upper-case
// hexadecimal digits, "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".

#include <array>
#include <cstdint>
#include <string>

namespace qvn {

struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    // Sixteen bytes from the kernel's random source, with the version and
    // variant bits set. Throws std::system_error when the source fails.
    static Uuid random();

    // Five groups of 8, 4, 4, 4 and 12 upper-case hexadecimal digits.
    std::string text() const;

    bool operator==(const Uuid&) const = default;
};

} // namespace qvn
