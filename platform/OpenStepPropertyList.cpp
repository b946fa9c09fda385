// The old text format of property lists (OpenStep):
//
//   { Name = "Editor"; Items = (one, "two", <0a0b>); }
//
// Dictionaries hold "key = value;" pairs, arrays hold values separated by
// commas (a trailing one allowed), data is hexadecimal between angle
// brackets, and every other value is a string: quoted ("..." or '...', with
// C escapes, up to three octal digits and \U with up to four hexadecimal
// digits) or unquoted (letters, digits and _$/:.-). Comments are // and /* */.
// A document may also be the pairs of a dictionary without its braces, as
// strings files are. The format has no numbers, booleans or dates.

#include "platform/PropertyListFormats.hpp"

#include <string>

namespace qvn::platform {
namespace {

bool isOpenStepSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool isUnquotedCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '/' || c == ':' || c == '.' || c == '-';
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

class OpenStepReader {
public:
    explicit OpenStepReader(std::string_view text) : text_(text) {}

    std::optional<PropertyList> document() {
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") position_ = 3;
        const std::size_t start = position_;
        if (!skipIgnored() || atEnd()) return std::nullopt;
        if (auto single = value(0); single && skipIgnored() && atEnd()) return single;
        // Not one value: the pairs of a dictionary without braces.
        position_ = start;
        auto pairs = members('\0', 0);
        if (!pairs || !atEnd()) return std::nullopt;
        return PropertyList{std::move(*pairs)};
    }

private:
    bool atEnd() const { return position_ >= text_.size(); }
    char peek() const { return atEnd() ? '\0' : text_[position_]; }

    // Skips white space and comments; false for a comment left open.
    bool skipIgnored() {
        for (;;) {
            while (!atEnd() && isOpenStepSpace(text_[position_])) ++position_;
            const std::string_view rest = text_.substr(position_);
            if (rest.starts_with("//")) {
                const std::size_t end = text_.find('\n', position_);
                position_ = end == std::string_view::npos ? text_.size() : end + 1;
            } else if (rest.starts_with("/*")) {
                const std::size_t end = text_.find("*/", position_ + 2);
                if (end == std::string_view::npos) return false;
                position_ = end + 2;
            } else {
                return true;
            }
        }
    }

    // Expects `c` as the next significant character and steps over it.
    bool take(char c) {
        if (!skipIgnored() || peek() != c) return false;
        ++position_;
        return true;
    }

    std::optional<PropertyList> value(int depth) {
        if (depth > kPropertyListMaxDepth || !skipIgnored()) return std::nullopt;
        switch (peek()) {
        case '{': {
            ++position_;
            auto dictionary = members('}', depth);
            if (!dictionary) return std::nullopt;
            return PropertyList{std::move(*dictionary)};
        }
        case '(': return array(depth);
        case '<': return data();
        default: {
            auto text = string();
            if (!text) return std::nullopt;
            return PropertyList{std::move(*text)};
        }
        }
    }

    // "key = value;" pairs up to `close` (after which it steps), or to the
    // end of the text when `close` is '\0'. A later key replaces an earlier.
    std::optional<PropertyList::Dictionary> members(char close, int depth) {
        PropertyList::Dictionary dictionary;
        for (;;) {
            if (!skipIgnored()) return std::nullopt;
            if (close == '\0' ? atEnd() : peek() == close) {
                if (close != '\0') ++position_;
                return dictionary;
            }
            auto key = string();
            if (!key || !take('=')) return std::nullopt;
            auto member = value(depth + 1);
            if (!member || !take(';')) return std::nullopt;
            dictionary.insert_or_assign(std::move(*key), std::move(*member));
        }
    }

    std::optional<PropertyList> array(int depth) {
        ++position_;
        PropertyList::Array elements;
        for (;;) {
            if (!skipIgnored()) return std::nullopt;
            if (peek() == ')') {
                ++position_;
                return PropertyList{std::move(elements)};
            }
            auto element = value(depth + 1);
            if (!element || !skipIgnored()) return std::nullopt;
            elements.push_back(std::move(*element));
            if (peek() == ',') {
                ++position_;
            } else if (peek() != ')') {
                return std::nullopt;
            }
        }
    }

    // Pairs of hexadecimal digits, white space anywhere between them.
    std::optional<PropertyList> data() {
        ++position_;
        PropertyList::Data bytes;
        int high = -1;
        for (; !atEnd(); ++position_) {
            const char c = text_[position_];
            if (c == '>') {
                if (high >= 0) return std::nullopt;
                ++position_;
                return PropertyList{std::move(bytes)};
            }
            if (isOpenStepSpace(c)) continue;
            const int digit = hexDigit(c);
            if (digit < 0) return std::nullopt;
            if (high < 0) {
                high = digit;
            } else {
                bytes.push_back(static_cast<std::uint8_t>(high * 16 + digit));
                high = -1;
            }
        }
        return std::nullopt;
    }

    std::optional<std::string> string() {
        const char first = peek();
        if (first == '"' || first == '\'') return quoted(first);
        const std::size_t start = position_;
        while (!atEnd() && isUnquotedCharacter(text_[position_])) ++position_;
        if (position_ == start) return std::nullopt;
        return std::string(text_.substr(start, position_ - start));
    }

    std::optional<std::string> quoted(char quote) {
        ++position_;
        std::string text;
        while (!atEnd()) {
            const char c = text_[position_++];
            if (c == quote) return text;
            if (c != '\\') {
                text.push_back(c);
            } else if (!escape(text)) {
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

    // The escape after a backslash; false when it cannot be read.
    bool escape(std::string& text) {
        if (atEnd()) return false;
        const char c = text_[position_++];
        switch (c) {
        case 'a': text.push_back('\a'); return true;
        case 'b': text.push_back('\b'); return true;
        case 'f': text.push_back('\f'); return true;
        case 'n': text.push_back('\n'); return true;
        case 'r': text.push_back('\r'); return true;
        case 't': text.push_back('\t'); return true;
        case 'v': text.push_back('\v'); return true;
        case 'U': return unicodeEscape(text);
        default: break;
        }
        if (c >= '0' && c <= '7') return octalEscape(c, text);
        // Any other character stands for itself (\" \' \\ among them).
        text.push_back(c);
        return true;
    }

    // Up to three octal digits. Above 127 they name a character of an old
    // 8-bit encoding, which is not read.
    bool octalEscape(char first, std::string& text) {
        int code = first - '0';
        for (int digits = 1; digits < 3 && peek() >= '0' && peek() <= '7'; ++digits) {
            code = code * 8 + (text_[position_++] - '0');
        }
        if (code > 0x7F) return false;
        text.push_back(static_cast<char>(code));
        return true;
    }

    // \U and up to four hexadecimal digits: one UTF-16 unit. A surrogate pair
    // written as two escapes is joined; a lone surrogate becomes U+FFFD.
    bool unicodeEscape(std::string& text) {
        const auto unit = hexUnit();
        if (!unit) return false;
        if (*unit >= 0xD800 && *unit <= 0xDBFF && text_.substr(position_).starts_with("\\U")) {
            const std::size_t mark = position_;
            position_ += 2;
            const auto low = hexUnit();
            if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
                appendUtf8(text, 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00));
                return true;
            }
            position_ = mark;
        }
        appendUtf8(text, isSurrogate(*unit) ? 0xFFFD : *unit);
        return true;
    }

    std::optional<char32_t> hexUnit() {
        char32_t unit = 0;
        int digits = 0;
        for (; digits < 4 && hexDigit(peek()) >= 0; ++digits) {
            unit = unit * 16 + static_cast<char32_t>(hexDigit(text_[position_++]));
        }
        if (digits == 0) return std::nullopt;
        return unit;
    }

    std::string_view text_;
    std::size_t position_ = 0;
};

} // namespace

std::optional<PropertyList> parseOpenStepPropertyList(std::string_view text) {
    if (!isValidUtf8Text(text)) return std::nullopt;
    return OpenStepReader(text).document();
}

bool looksLikeOpenStep(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::size_t at = 0;
    while (at < text.size() && isOpenStepSpace(text[at])) ++at;
    if (at == text.size() || text[at] != '<') return at < text.size();
    // "<" opens data here only when hexadecimal digits and spaces lead to
    // ">"; an XML document's first tag never does.
    for (++at; at < text.size(); ++at) {
        if (text[at] == '>') return true;
        if (hexDigit(text[at]) < 0 && !isOpenStepSpace(text[at])) return false;
    }
    return false;
}

} // namespace qvn::platform
