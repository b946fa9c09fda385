/*
 * Reads UTF-8 one sequence at a time: scanSequence looks at the bytes in front, says how many
 * belong together and whether they form a whole code point, and the decoding, trimming and
 * splitting loops move on by that length. It takes at least one byte, which is why those loops
 * end, and it must not be given empty text. An invalid sequence is replaced, refused or kept as
 * content, depending on the caller. findCharacter works on whole characters instead, through
 * characterCount.
 */
#include "QVNCore/Support/Text.hpp"

#include "QVNCore/Support/Characters.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <utility>

namespace qvn {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct SequenceShape {
    std::size_t length = 0; // 0: not a lead byte
    std::uint8_t low = 0x80;  // range of the first continuation byte
    std::uint8_t high = 0xBF;
};

// The narrowed ranges for the second byte keep out overlong forms (after E0 and F0), surrogates
// (after ED) and values above U+10FFFF (after F4). C0, C1, F5 to FF and stray continuation bytes
// can start nothing valid and get length 0.
SequenceShape shapeOf(std::uint8_t lead) {
    if (lead < 0x80) return {1};
    if (lead >= 0xC2 && lead <= 0xDF) return {2};
    if (lead == 0xE0) return {3, 0xA0, 0xBF};
    if (lead == 0xED) return {3, 0x80, 0x9F};
    if (lead >= 0xE1 && lead <= 0xEF) return {3};
    if (lead == 0xF0) return {4, 0x90, 0xBF};
    if (lead == 0xF4) return {4, 0x80, 0x8F};
    if (lead >= 0xF1 && lead <= 0xF3) return {4};
    return {};
}

// Number of bytes at the start of `bytes` that belong to one sequence: all of
// it when `complete` is set, else the maximal invalid subpart (at least 1).
std::size_t scanSequence(std::string_view bytes, bool& complete, char32_t& value) {
    const auto lead = static_cast<std::uint8_t>(bytes[0]);
    const SequenceShape shape = shapeOf(lead);
    complete = false;
    if (shape.length == 0) return 1;
    // The shifted mask keeps the lead's payload bits. For E2 82 AC the length is 3, the mask 0x0F
    // and the first value 2; the two continuation bytes then add six bits each, giving 0x20AC.
    value = shape.length == 1 ? lead : lead & (0x7F >> shape.length);
    std::size_t used = 1;
    while (used < shape.length) {
        if (used >= bytes.size()) return used;
        const auto next = static_cast<std::uint8_t>(bytes[used]);
        const std::uint8_t low = used == 1 ? shape.low : 0x80;
        const std::uint8_t high = used == 1 ? shape.high : 0xBF;
        // The byte that does not fit is left uncounted, so it can start the next sequence: E2 82
        // 41 decodes to one U+FFFD and then "A".
        if (next < low || next > high) return used;
        value = (value << 6) | (next & 0x3F);
        ++used;
    }
    complete = true;
    return used;
}

// Kept apart from the white space below because isBlankLine accepts only that, while trimming and
// splitting accept both.
bool isUnicodeNewline(char32_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isUnicodeWhitespace(char32_t c) {
    switch (c) {
    case 0x09: case 0x20: case 0xA0: case 0x1680: case 0x202F: case 0x205F: case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

bool isUnicodeWhitespaceOrNewline(char32_t c) { return isUnicodeWhitespace(c) || isUnicodeNewline(c); }

} // namespace

std::string decodeUtf8Lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        bool complete = false;
        char32_t value = 0;
        const auto length = scanSequence(bytes, complete, value);
        out.append(complete ? bytes.substr(0, length) : kReplacement);
        bytes.remove_prefix(length);
    }
    return out;
}

bool isValidUtf8(std::string_view bytes) {
    while (!bytes.empty()) {
        bool complete = false;
        char32_t value = 0;
        const auto length = scanSequence(bytes, complete, value);
        if (!complete) return false;
        bytes.remove_prefix(length);
    }
    return true;
}

std::optional<std::string> decodeUtf8Strict(std::string_view bytes) {
    if (!isValidUtf8(bytes)) return std::nullopt;
    return std::string(bytes);
}

std::string trimWhitespaceAndNewlines(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        bool complete = false;
        char32_t c = 0;
        const auto length = scanSequence(text.substr(begin), complete, c);
        if (!complete || !isUnicodeWhitespaceOrNewline(c)) break;
        begin += length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Backs up over continuation bytes to a possible lead byte, then scans forward from there.
        // A sequence that does not end exactly at `end` is invalid, so it counts as content and
        // stops the trimming.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80) --start;
        bool complete = false;
        char32_t c = 0;
        const auto length = scanSequence(text.substr(start, end - start), complete, c);
        if (!complete || length != end - start || !isUnicodeWhitespaceOrNewline(c)) break;
        end = start;
    }
    return std::string(text.substr(begin, end - begin));
}

bool isBlankLine(std::string_view text) {
    while (!text.empty()) {
        bool complete = false;
        char32_t c = 0;
        const auto length = scanSequence(text, complete, c);
        if (!complete || !isUnicodeWhitespace(c)) return false;
        text.remove_prefix(length);
    }
    return true;
}

std::string decimalText(std::int64_t value) {
    // The longest value, the 64-bit minimum, takes a sign and 19 digits, so the conversion cannot
    // run out of room.
    std::array<char, 24> digits{};
    return std::string(digits.data(), std::to_chars(digits.begin(), digits.end(), value).ptr);
}

std::vector<std::string> splitAtWhitespace(std::string_view text) {
    std::vector<std::string> pieces;
    std::string piece;
    while (!text.empty()) {
        bool complete = false;
        char32_t c = 0;
        const auto length = scanSequence(text, complete, c);
        if (complete && isUnicodeWhitespaceOrNewline(c)) {
            // The exchange leaves `piece` empty for the next run; the test before it keeps a row
            // of separators from adding empty pieces.
            if (!piece.empty()) pieces.push_back(std::exchange(piece, {}));
        } else {
            piece.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    if (!piece.empty()) pieces.push_back(std::move(piece));
    return pieces;
}

std::size_t findCharacter(std::string_view text, char ascii) {
    const auto isContinuation = [&](std::size_t at) { return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80; };
    for (std::size_t at = text.find(ascii); at != std::string_view::npos; at = text.find(ascii, at + 1)) {
        // The code points on either side join it in one cluster, or not.
        std::size_t from = at;
        if (from > 0) {
            --from;
            while (from > 0 && isContinuation(from)) --from;
        }
        std::size_t to = at + 1;
        if (to < text.size()) {
            ++to;
            while (to < text.size() && isContinuation(to)) ++to;
        }
        // Compares the code points in the window with the characters they form. In "a=b" both are
        // 3, so the "=" stands alone; with U+0301 in place of "b" there are 3 code points but 2
        // characters, and the search goes on.
        const std::size_t alone = (from < at ? 1 : 0) + 1 + (to > at + 1 ? 1 : 0);
        if (characterCount(text.substr(from, to - from)) == static_cast<std::int64_t>(alone)) return at;
    }
    return std::string_view::npos;
}

} // namespace qvn
