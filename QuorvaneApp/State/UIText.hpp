#pragma once
// A text a view shows: a key of the translation tables (its English wording,
// with %1, %2 where a value goes) and the values to put there, or verbatim
// text (names, numbers, times, banners) that is shown as it stands and never
// looked up, even when it matches a key. View models choose which.
//
// Keys are written as a literal inside uiKey and nowhere else, so one scan
// of the sources finds every key the translation must cover.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace qvn {

struct UIText {
    enum class Kind { key, verbatim };

    Kind kind = Kind::verbatim;
    std::string text;
    // Already formatted, locale-free (std::to_chars), for a key's markers.
    std::vector<std::string> arguments;
    // The positions (from 0) of the arguments that are keys themselves, each
    // looked up before it is put in: a sentence that names a button by the
    // label the button shows.
    std::vector<std::size_t> keyArguments;

    bool operator==(const UIText&) const = default;
};

UIText uiKey(std::string_view english, std::vector<std::string> arguments = {});
// A key whose arguments are texts of their own: keys (without arguments of
// their own) or verbatim texts.
UIText uiKey(std::string_view english, std::initializer_list<UIText> arguments);
UIText verbatim(std::string text);

// Puts argument n in place of each %n (1 ≤ n ≤ 99) in one pass: a marker
// inside an argument stays as it is, and one without an argument is kept.
std::string fillArguments(std::string_view pattern, const std::vector<std::string>& arguments);

// The marker numbers of `text` in ascending order, repeats kept: a key and
// its translation must agree on them.
std::vector<int> argumentMarkers(std::string_view text);

} // namespace qvn
