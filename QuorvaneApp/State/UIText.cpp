/*
 * Builds the texts a view shows and handles their numbered markers. Both fillArguments and
 * argumentMarkers read markers through markerAt, so they agree on what counts as one.
 */
#include "QuorvaneApp/State/UIText.hpp"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <utility>

namespace qvn {
namespace {

struct Marker {
    int number;
    std::size_t length;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The marker that starts at `position` (a '%' and one or two digits).
std::optional<Marker> markerAt(std::string_view text, std::size_t position) {
    // The caller must pass a position inside the text; only the characters after it are checked
    // against the end.
    if (text[position] != '%' || position + 1 >= text.size() || !isDigit(text[position + 1])) return std::nullopt;
    int number = text[position + 1] - '0';
    std::size_t length = 2;
    // A second digit always belongs to the marker, so "%12" is marker 12, never marker 1 followed
    // by a 2.
    if (position + 2 < text.size() && isDigit(text[position + 2])) {
        number = number * 10 + (text[position + 2] - '0');
        length = 3;
    }
    // Arguments count from 1, so "%0" and "%00" are ordinary text, while "%05" is marker 5 with
    // length 3.
    if (number == 0) return std::nullopt;
    return Marker{number, length};
}

} // namespace

UIText uiKey(std::string_view english, std::vector<std::string> arguments) {
    return {UIText::Kind::key, std::string(english), std::move(arguments), {}};
}

UIText uiKey(std::string_view english, std::initializer_list<UIText> arguments) {
    UIText text = uiKey(english);
    for (const UIText& argument : arguments) {
        // The index is taken before the push, so it is the position this argument is about to get.
        if (argument.kind == UIText::Kind::key) text.keyArguments.push_back(text.arguments.size());
        text.arguments.push_back(argument.text);
    }
    return text;
}

UIText verbatim(std::string text) { return {UIText::Kind::verbatim, std::move(text), {}, {}}; }

std::string fillArguments(std::string_view pattern, const std::vector<std::string>& arguments) {
    std::string filled;
    for (std::size_t position = 0; position < pattern.size();) {
        const std::optional<Marker> marker = markerAt(pattern, position);
        // Without a matching argument only the percent sign is copied here; the digits follow as
        // ordinary characters in later rounds.
        if (marker && static_cast<std::size_t>(marker->number) <= arguments.size()) {
            filled += arguments[static_cast<std::size_t>(marker->number - 1)];
            position += marker->length;
        } else {
            filled += pattern[position];
            ++position;
        }
    }
    return filled;
}

std::vector<int> argumentMarkers(std::string_view text) {
    std::vector<int> numbers;
    for (std::size_t position = 0; position < text.size(); ++position) {
        if (const std::optional<Marker> marker = markerAt(text, position)) {
            numbers.push_back(marker->number);
            // The loop's own increment supplies the last step past the marker.
            position += marker->length - 1;
        }
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

} // namespace qvn
