#pragma once
// Regular expressions with the syntax and Unicode classes the system's
// patterns are written in (\d and \s take any Unicode digit and space), run
// by ICU. Its matcher keeps its backtracking on the heap under a fixed limit,
// so no text, however long, can exhaust the thread's stack.

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvn {

struct RegexMatch {
    // [0] is the whole match; a group that took no part is absent.
    std::vector<std::optional<std::string>> groups;
};

enum class RegexOption {
    none,
    anchorsMatchLines, // "^" and "$" also match at every line's start and end
};

// The matches of `pattern` in `text`, in order, at most `limit` of them.
// Nothing when the pattern does not compile or the text is beyond the
// matcher's reach (2^31 bytes). A search that runs into the
// matcher's limit ends with the matches found before it.
std::optional<std::vector<RegexMatch>> regexMatches(std::string_view pattern, std::string_view text,
                                                    RegexOption option = RegexOption::none,
                                                    std::size_t limit = std::numeric_limits<std::size_t>::max());

} // namespace qvn
