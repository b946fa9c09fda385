/*
 * Builds a text of an exact stored size by cycling through the character kinds while they fit,
 * then padding with plain letters.
 */
#include "support/StoredText.hpp"

#include "QVNCore/Support/Json.hpp"

#include <array>
#include <stdexcept>

namespace qvn::testing {
namespace {

constexpr std::array<std::string_view, 10> kKinds{
    "\x01", "\"", "\\", "\n", "\t", "\xC3\xA9", "\x7F", "\xE6\xBC\xA2", "\xF0\x9F\x98\x80", "a"};

const std::array<std::size_t, kKinds.size()>& kindCosts() {
    static const auto costs = [] {
        std::array<std::size_t, kKinds.size()> each{};
        for (std::size_t kind = 0; kind < kKinds.size(); ++kind) each[kind] = jsonStringBytes(kKinds[kind]);
        return each;
    }();
    return costs;
}

} // namespace

std::string textStoredIn(std::size_t bytes, std::string_view prefix) {
    std::string text(prefix);
    std::size_t written = jsonStringBytes(text);
    // Equality is refused too, as no room would be left for the closing letter.
    if (written >= bytes) throw std::invalid_argument("the prefix fills the text");
    // One byte stays for the closing letter.
    for (std::size_t next = 0;; ++next) {
        const std::size_t kind = next % kKinds.size();
        // With 3 bytes left, a kind that costs 3 stops the loop and three letters fill the rest.
        if (written + kindCosts()[kind] >= bytes) break;
        text += kKinds[kind];
        written += kindCosts()[kind];
    }
    text.append(bytes - written, 'a');
    return text;
}

} // namespace qvn::testing
