#include "QVNCore/Support/RegexMatches.hpp"

#include <unicode/regex.h>
#include <unicode/stringpiece.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <memory>

namespace qvn {
namespace {

icu::UnicodeString unicodeOf(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

std::optional<std::string> group(const icu::RegexMatcher& matcher, std::int32_t index) {
    UErrorCode status = U_ZERO_ERROR;
    if (matcher.start(index, status) < 0 || U_FAILURE(status)) return std::nullopt;
    const icu::UnicodeString text = matcher.group(index, status);
    if (U_FAILURE(status)) return std::nullopt;
    std::string utf8;
    return text.toUTF8String(utf8);
}

RegexMatch currentMatch(const icu::RegexMatcher& matcher) {
    RegexMatch match;
    for (std::int32_t index = 0; index <= matcher.groupCount(); ++index) match.groups.push_back(group(matcher, index));
    return match;
}

} // namespace

std::optional<std::vector<RegexMatch>> regexMatches(std::string_view pattern, std::string_view text,
                                                    RegexOption option, std::size_t limit) {
    if (text.size() > static_cast<std::size_t>(INT32_MAX) || pattern.size() > static_cast<std::size_t>(INT32_MAX)) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    UParseError where;
    const std::uint32_t flags = option == RegexOption::anchorsMatchLines ? UREGEX_MULTILINE : 0;
    const std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(unicodeOf(pattern), flags, where, status));
    if (U_FAILURE(status) || !compiled) return std::nullopt;
    // The matcher refers to the input; it has to outlive the search.
    const icu::UnicodeString input = unicodeOf(text);
    const std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(input, status));
    if (U_FAILURE(status) || !matcher) return std::nullopt;
    std::vector<RegexMatch> matches;
    while (matches.size() < limit && matcher->find(status) && U_SUCCESS(status)) {
        matches.push_back(currentMatch(*matcher));
    }
    return matches;
}

} // namespace qvn
