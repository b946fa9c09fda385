/*
 * Turns pasted text into a list of existing files. The text is cut into lines; each line is
 * trimmed, freed of one pair of quotes, decoded if it is a file URL, has a leading "~" expanded
 * and is then put to the caller's fileExists. The order matters, as each step works on the result
 * of the one before. A line that fails the check drops out silently, and the paths that remain are
 * standardized before repeats are removed.
 */
#include "QVNCore/Services/FilePathText.hpp"

#include "QVNCore/Support/HomeFolder.hpp"
#include "QVNCore/Support/StandardizedPath.hpp"
#include "QVNCore/Support/Text.hpp"

#include <algorithm>
#include <array>
#include <optional>

namespace qvn::FilePathText {
namespace {

// LF, VT, FF and CR, then NEL, LINE SEPARATOR and PARAGRAPH SEPARATOR in
// UTF-8. Every one ends a line by itself, so CR LF leaves an empty line.
constexpr std::array<std::string_view, 7> kLineBreaks{"\n", "\v", "\f", "\r", "\xC2\x85", "\xE2\x80\xA8",
                                                      "\xE2\x80\xA9"};

// The pieces are views into `text`, which must outlive them. There is at least one piece: an empty
// text gives one empty line, and "a" with a line feed gives "a" and an empty line. existingPath
// discards the blank ones.
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> result;
    std::size_t start = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        // Stepping by single bytes cannot hit the middle of a character in valid UTF-8, as the
        // longer breaks begin with a lead byte and those do not occur inside a character.
        const auto breakHere = std::find_if(kLineBreaks.begin(), kLineBreaks.end(),
                                            [&](std::string_view lineBreak) { return text.substr(at).starts_with(lineBreak); });
        if (breakHere == kLineBreaks.end()) {
            ++at;
            continue;
        }
        result.push_back(text.substr(start, at - start));
        at += breakHere->size();
        start = at;
    }
    result.push_back(text.substr(start));
    return result;
}

std::string_view unquoted(std::string_view candidate) {
    // Keeps a lone quote mark from counting as both the opening and the closing one.
    if (candidate.size() < 2) return candidate;
    const char first = candidate.front();
    if ((first == '"' || first == '\'') && candidate.back() == first) return candidate.substr(1, candidate.size() - 2);
    return candidate;
}

// `prefix` is in lower case.
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    // Only letters of the prefix also match their capital, found by ASCII arithmetic: 'f' - 'a' +
    // 'A' is 'F'. Others, such as ':' and '/', must match exactly.
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char lower, char c) { return c == lower || (lower >= 'a' && lower <= 'z' && c == lower - 'a' + 'A'); });
}

std::optional<int> hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return std::nullopt;
}

// Characters a URL may not hold unescaped: blanks, controls and anything
// beyond ASCII.
bool isUnsafeInUrl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' ||
           c == '`' || c == '{' || c == '|' || c == '}';
}

std::optional<std::string> percentDecoded(std::string_view text) {
    std::string decoded;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '%') {
            decoded.push_back(text[at]);
            continue;
        }
        // Two digits must follow the "%". In "a%4" the sign is at 1, and 1 + 2 reaches the size of
        // 3, so the text is refused.
        if (at + 2 >= text.size()) return std::nullopt;
        const auto high = hexDigit(text[at + 1]);
        const auto low = hexDigit(text[at + 2]);
        if (!high || !low) return std::nullopt;
        // "%2F" gives 2 * 16 + 15 = 47, a slash. The loop's own step passes the "%", the line
        // below the two digits.
        decoded.push_back(static_cast<char>(*high * 16 + *low));
        at += 2;
    }
    // Tested after decoding, since escapes such as "%FF" can produce bytes that are not UTF-8.
    if (!isValidUtf8(decoded)) return std::nullopt;
    return decoded;
}

// The path of a "file://" URL with escapes decoded and the host dropped;
// nothing when the text is not a well-formed URL.
std::optional<std::string> fileUrlPath(std::string_view url) {
    if (std::any_of(url.begin(), url.end(), isUnsafeInUrl)) return std::nullopt;
    std::string_view rest = url.substr(std::string_view("file://").size());
    // Query and fragment are cut before decoding, so an escaped "%3F" or "%23" remains part of the
    // file name.
    rest = rest.substr(0, rest.find_first_of("?#"));
    // What stands before the first slash is the host: "host/a" leaves "/a", and "/a" has an empty
    // host.
    const std::size_t pathStart = rest.find('/');
    if (pathStart == std::string_view::npos) return std::string();
    return percentDecoded(rest.substr(pathStart));
}

// For "~user/x" the slash is at 5, so the name is the 4 characters "user" and the rest is "/x". An
// unknown user leaves the text unchanged, so a file whose name really begins with "~" can still be
// found.
std::string withHomeExpanded(const std::string& candidate) {
    if (candidate.empty() || candidate.front() != '~') return candidate;
    const std::size_t slash = candidate.find('/');
    const std::string user = candidate.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    const std::string rest = slash == std::string::npos ? std::string() : candidate.substr(slash);
    if (user.empty()) return homeFolder().string() + rest;
    const auto home = homeFolderOfUser(user);
    return home ? home->string() + rest : candidate;
}

std::optional<std::string> existingPath(std::string_view line, const std::function<bool(const std::string&)>& fileExists) {
    const std::string trimmed = trimWhitespaceAndNewlines(line);
    if (trimmed.empty()) return std::nullopt;
    std::string candidate(unquoted(trimmed));
    if (startsWithIgnoringCase(candidate, "file://")) {
        // A malformed URL keeps its text and is tried as a plain path.
        if (auto path = fileUrlPath(candidate)) candidate = std::move(*path);
    }
    candidate = withHomeExpanded(candidate);
    // No path holds a NUL; asking about one would name the part before it.
    if (candidate.find('\0') != std::string::npos || !fileExists(candidate)) return std::nullopt;
    return standardizedPath(candidate);
}

} // namespace

std::vector<std::string> paths(std::string_view text, const std::function<bool(const std::string&)>& fileExists) {
    std::vector<std::string> result;
    for (std::string_view line : lines(text)) {
        auto path = existingPath(line, fileExists);
        // Compared in standardized form, so two spellings that standardize alike count once, at
        // the place of the first.
        if (path && std::find(result.begin(), result.end(), *path) == result.end()) result.push_back(std::move(*path));
    }
    return result;
}

} // namespace qvn::FilePathText
