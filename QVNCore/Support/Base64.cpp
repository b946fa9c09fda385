/*
 * Turns bytes into Base64 text, three bytes at a time into four characters, with zero bits
 * standing in for bytes the last group lacks.
 */
#include "QVNCore/Support/Base64.hpp"

#include <cstdint>

namespace qvn {

std::string base64Encoded(std::string_view bytes) {
    constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        const std::size_t count = bytes.size() - at < 3 ? bytes.size() - at : 3;
        std::uint32_t group = 0;
        for (std::size_t index = 0; index < 3; ++index) {
            const auto byte = index < count ? static_cast<std::uint8_t>(bytes[at + index]) : 0U;
            group = (group << 8) | byte;
        }
        for (std::size_t index = 0; index < 4; ++index) {
            // A group of count bytes gives count + 1 letters, then padding: "M" (0x4D) makes group
            // 0x4D0000, indices 19 and 16, hence "TQ==".
            text += index <= count ? kAlphabet[(group >> (18 - 6 * index)) & 0x3F] : '=';
        }
    }
    return text;
}

} // namespace qvn
