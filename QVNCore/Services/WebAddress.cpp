/*
 * Splits an absolute URL into scheme and host without decoding or changing either. The text is cut
 * at its first colon; the scheme's characters are checked before it and the URL's after it, and
 * only then is the host looked for. A URL without "//" after the scheme, such as "mailto:a@b", is
 * accepted with an empty host.
 */
#include "QVNCore/Services/WebAddress.hpp"

namespace qvn {
namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

bool isHexDigit(char c) { return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool isSchemeCharacter(char c) { return isAsciiLetter(c) || isAsciiDigit(c) || c == '+' || c == '-' || c == '.'; }

// Unreserved, general and sub-delimiters, and "%" (checked apart).
bool isUrlCharacter(char c) {
    static constexpr std::string_view kPunctuation = "-._~:/?#[]@!$&'()*+,;=%";
    return isAsciiLetter(c) || isAsciiDigit(c) || kPunctuation.find(c) != std::string_view::npos;
}

bool hasOnlyUrlCharacters(std::string_view text) {
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (!isUrlCharacter(text[index])) return false;
        // A "%" needs two characters after it: in "%4" at the end, index + 2 equals the size and
        // the text is refused.
        if (text[index] == '%' &&
            (index + 2 >= text.size() || !isHexDigit(text[index + 1]) || !isHexDigit(text[index + 2]))) {
            return false;
        }
    }
    return true;
}

// The host of "//[userinfo@]host[:port]" at the start of `rest`.
std::string hostOf(std::string_view rest) {
    if (!rest.starts_with("//")) return {};
    // With no delimiter, npos - 2 is still far more than what is left, and substr stops at the
    // end.
    std::string_view authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    // The colons inside an IPv6 literal are not port separators: "[::1]:80" gives "[::1]". Without
    // a closing bracket, npos + 1 wraps to 0 and the host is empty.
    if (authority.starts_with('[')) return std::string(authority.substr(0, authority.find(']') + 1));
    return std::string(authority.substr(0, authority.find(':')));
}

} // namespace

std::optional<WebAddress> parseWebAddress(std::string_view text) {
    const std::size_t colon = text.find(':');
    // Empty text has no colon, so text[0] is read only when a character is there.
    if (colon == std::string_view::npos || colon == 0 || !isAsciiLetter(text[0])) return std::nullopt;
    const std::string_view scheme = text.substr(0, colon);
    for (const char c : scheme) {
        if (!isSchemeCharacter(c)) return std::nullopt;
    }
    const std::string_view rest = text.substr(colon + 1);
    if (!hasOnlyUrlCharacters(rest)) return std::nullopt;
    return WebAddress{std::string(scheme), hostOf(rest)};
}

} // namespace qvn
