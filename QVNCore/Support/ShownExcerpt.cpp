#include "QVNCore/Support/ShownExcerpt.hpp"

#include "QVNCore/Support/Text.hpp"

namespace qvn {
namespace {

constexpr std::string_view kEllipsis = "…";
// The most bytes a character takes in UTF-8.
constexpr std::size_t kLongestCharacter = 4;

bool isShownEscaped(unsigned char byte) { return (byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7F; }

std::string escaped(unsigned char byte) {
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    return {'\\', 'x', kDigits[byte >> 4], kDigits[byte & 0xF]};
}

// The length of the character that `lead` begins in valid UTF-8.
std::size_t characterLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xE0) return 2;
    return lead < 0xF0 ? 3 : 4;
}

} // namespace

std::string shownExcerpt(std::string_view text, std::size_t characters) {
    // Enough for one character more than is shown, however the text reads.
    const std::string valid = decodeUtf8Lossy(text.substr(0, (characters + 1) * kLongestCharacter));
    std::string shown;
    std::size_t count = 0;
    // Where the text is cut should it not fit: room is left for the ellipsis.
    std::size_t cut = 0;
    for (std::size_t at = 0; at < valid.size();) {
        const auto lead = static_cast<unsigned char>(valid[at]);
        const std::size_t length = characterLength(lead);
        const std::string piece = isShownEscaped(lead) ? escaped(lead) : valid.substr(at, length);
        count += isShownEscaped(lead) ? piece.size() : 1;
        if (count > characters) return shown.substr(0, cut).append(kEllipsis);
        shown += piece;
        if (count < characters) cut = shown.size();
        at += length;
    }
    return shown;
}

} // namespace qvn
