/*
 * Walks the text from left to right, one pair of backticks per round, and escapes the plain
 * stretches and the code alike, so that the code tags are the only markup added.
 */
#include "QuorvaneApp/State/Settings/InlineCode.hpp"

namespace qvn {
namespace {

void appendEscaped(std::string& markup, std::string_view text) {
    for (const char c : text) {
        switch (c) {
        case '&': markup += "&amp;"; break;
        case '<': markup += "&lt;"; break;
        case '>': markup += "&gt;"; break;
        case '"': markup += "&quot;"; break;
        default: markup += c;
        }
    }
}

} // namespace

std::string inlineCodeMarkup(std::string_view text) {
    std::string markup;
    while (!text.empty()) {
        const std::size_t open = text.find('`');
        // Without an opening backtick npos is passed on, so one test covers none and unpaired.
        // With backticks at 2 and 4, the code is the character at 3 and the scan resumes at 5.
        const std::size_t close = open == std::string_view::npos ? open : text.find('`', open + 1);
        if (close == std::string_view::npos) {
            appendEscaped(markup, text);
            break;
        }
        appendEscaped(markup, text.substr(0, open));
        markup += "<code>";
        appendEscaped(markup, text.substr(open + 1, close - open - 1));
        markup += "</code>";
        text.remove_prefix(close + 1);
    }
    return markup;
}

} // namespace qvn
