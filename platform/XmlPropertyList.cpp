/*
 * Turns the text of an XML property list into a PropertyList, or into nothing when it meets a form
 * it does not accept. XmlReader moves one shared cursor forward: document finds the outermost
 * value, value chooses a parser by tag name and comes back to itself through dictionary and array,
 * and the simple elements hand their collected text to the helpers above the reader. A method that
 * succeeds leaves the cursor just past what it took, which is where the next one starts. After a
 * failure the cursor is not put back, so callers give up instead of trying another reading.
 */
#include "platform/PropertyListFormats.hpp"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <string>

namespace qvn::platform {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Returns a view into the same characters, empty when the text is all white space.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

// Succeeds only when the whole text is a number that fits the type: "12a" fails because the
// conversion stops at the "a", and an overflow is reported in ec.
template <typename Number>
bool parseDigits(std::string_view text, Number& value, int base = 10) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return !text.empty() && result.ec == std::errc{} && result.ptr == text.data() + text.size();
}

// Takes the name without its "&" and ";". A character reference may be decimal or hexadecimal, so
// "#65" and "#x41" both give "A".
std::optional<std::string> decodeEntity(std::string_view name) {
    if (name == "lt") return "<";
    if (name == "gt") return ">";
    if (name == "amp") return "&";
    if (name == "quot") return "\"";
    if (name == "apos") return "'";
    if (name.size() < 2 || name[0] != '#') return std::nullopt;
    const bool hex = name[1] == 'x';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    std::uint32_t code = 0;
    if (!parseDigits(digits, code, hex ? 16 : 10)) return std::nullopt;
    // XML has no character zero, the range D800 to DFFF is reserved for UTF-16 surrogates, and
    // Unicode ends at 10FFFF, so none of these may reach appendUtf8.
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
    std::string out;
    appendUtf8(out, code);
    return out;
}

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// White space anywhere is ignored, as the format wraps long data.
std::optional<PropertyList::Data> decodeBase64(std::string_view text) {
    PropertyList::Data bytes;
    std::uint32_t bits = 0;
    int bitCount = 0;
    bool padding = false;
    for (const char c : text) {
        if (isSpace(c)) continue;
        if (c == '=') {
            // Once a "=" has been seen, only white space and further "=" may follow.
            padding = true;
            continue;
        }
        const int value = base64Value(c);
        if (value < 0 || padding) return std::nullopt;
        // Each character adds six bits at the low end, and a byte is taken as soon as eight are
        // waiting. For "TW" the values 19 and 22 make 1238 in 12 bits; shifting right by 4 gives
        // 77, the letter "M", and 4 bits stay for the next byte. Bits already used drift upwards
        // and are masked or shifted off.
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            bytes.push_back(static_cast<std::uint8_t>((bits >> bitCount) & 0xFF));
        }
    }
    // Fewer than eight bits left over make no byte: "TQ==" gives the single byte 77 and drops four
    // bits.
    return bytes;
}

std::optional<std::int64_t> parseInteger(std::string_view text) {
    text = trimmed(text);
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    // One sign has been removed by now, so a second one, as in "+-5", is refused, as is a sign
    // with nothing after it.
    if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
    std::uint64_t magnitude = 0;
    // The prefix counts only with something behind it: "0x1F" gives 31, while "0x" alone is read
    // as decimal and fails at the "x". The sign comes before the prefix, so "-0x10" gives -16.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (!parseDigits(hex ? text.substr(2) : text, magnitude, hex ? 16 : 10)) return std::nullopt;
    constexpr std::uint64_t largest = 9'223'372'036'854'775'807u;
    if (negative) {
        if (magnitude > largest + 1) return std::nullopt;
        // The lowest value has no positive counterpart in 64 bits, so it is returned directly
        // instead of being cast and negated.
        return magnitude == largest + 1 ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > largest) return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

std::optional<double> parseReal(std::string_view text) {
    text = trimmed(text);
    // std::from_chars accepts a leading minus but no plus, so the plus is removed first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc{} || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// The one form the format writes: 2001-01-01T00:00:00Z.
std::optional<PropertyList::Date> parseDate(std::string_view text) {
    text = trimmed(text);
    // The fixed length and separators are checked first, which keeps each substr below within the
    // text and on its own field.
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z') {
        return std::nullopt;
    }
    int year = 0;
    unsigned month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!parseDigits(text.substr(0, 4), year) || !parseDigits(text.substr(5, 2), month) ||
        !parseDigits(text.substr(8, 2), day) || !parseDigits(text.substr(11, 2), hour) ||
        !parseDigits(text.substr(14, 2), minute) || !parseDigits(text.substr(17, 2), second)) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)};
    // The calendar check refuses days such as 30 February. Second 60 is let through for a leap
    // second and counts as the first second of the next minute.
    if (!date.ok() || hour > 23 || minute > 59 || second > 60) return std::nullopt;
    using namespace std::chrono;
    const auto reference = sys_days(year_month_day(std::chrono::year(2001), January, std::chrono::day(1)));
    const auto moment = sys_days(date) + hours(hour) + minutes(minute) + seconds(second);
    // The value is seconds from the start of 2001 in UTC: 2001-01-02T00:00:01Z gives 86401, and
    // earlier moments are negative.
    return PropertyList::Date{static_cast<double>(duration_cast<seconds>(moment - reference).count())};
}

// The name is a view into the reader's text, so a tag is usable only while that text lives.
struct Tag {
    std::string_view name;
    bool closing = false;
    bool empty = false; // <name/>
};

class XmlReader {
public:
    explicit XmlReader(std::string_view text) : text_(text) {}

    std::optional<PropertyList> document() {
        // A UTF-8 byte order mark is stepped over, since it is neither white space nor markup to
        // skipMarkup.
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") position_ = 3;
        if (!skipMarkup()) return std::nullopt;
        auto tag = readTag();
        if (!tag || tag->closing) return std::nullopt;
        std::optional<PropertyList> result;
        // The plist element is optional: a document whose outermost element is itself a value is
        // read the same way.
        if (tag->name == "plist") {
            if (tag->empty || !skipMarkup()) return std::nullopt;
            auto inner = readTag();
            if (!inner || inner->closing) return std::nullopt;
            result = value(*inner, 0);
            if (!result || !closes("plist")) return std::nullopt;
        } else {
            result = value(*tag, 0);
        }
        // skipMarkup also succeeds when it stops at something it does not skip, so the position
        // must be compared with the end to refuse a second value or stray text.
        if (!result || !skipMarkup() || position_ != text_.size()) return std::nullopt;
        return result;
    }

private:
    std::optional<PropertyList> value(const Tag& tag, int depth) {
        // The outermost value has depth 0 and each dict or array adds one. The bound limits the
        // recursion, and so the stack, that a deeply nested document can use.
        if (depth > kPropertyListMaxDepth) return std::nullopt;
        if (tag.name == "dict") return dictionary(tag, depth);
        if (tag.name == "array") return array(tag, depth);
        if (tag.name == "true" || tag.name == "false") {
            if (!tag.empty && !closes(tag.name)) return std::nullopt;
            return PropertyList{tag.name == "true"};
        }
        // An empty element counts as empty text: <string/> gives an empty string and <data/> no
        // bytes, while <integer/>, <real/> and <date/> fail in their parsers.
        auto content = tag.empty ? std::optional<std::string>("") : textUntilClose(tag.name);
        if (!content) return std::nullopt;
        if (tag.name == "string") return PropertyList{std::move(*content)};
        if (tag.name == "integer") return wrap(parseInteger(*content));
        if (tag.name == "real") return wrap(parseReal(*content));
        if (tag.name == "date") return wrap(parseDate(*content));
        if (tag.name == "data") return wrap(decodeBase64(*content));
        return std::nullopt;
    }

    template <typename T>
    static std::optional<PropertyList> wrap(std::optional<T> value) {
        if (!value) return std::nullopt;
        return PropertyList{std::move(*value)};
    }

    std::optional<PropertyList> dictionary(const Tag& tag, int depth) {
        PropertyList::Dictionary members;
        if (tag.empty) return PropertyList{std::move(members)};
        for (;;) {
            if (!skipMarkup()) return std::nullopt;
            auto keyTag = readTag();
            if (!keyTag) return std::nullopt;
            if (keyTag->closing) {
                if (keyTag->name != "dict") return std::nullopt;
                return PropertyList{std::move(members)};
            }
            // Members must come as a key followed by a value; a closing tag in the value's place
            // fails the whole dictionary.
            if (keyTag->name != "key") return std::nullopt;
            auto key = keyTag->empty ? std::optional<std::string>("") : textUntilClose("key");
            if (!key || !skipMarkup()) return std::nullopt;
            auto valueTag = readTag();
            if (!valueTag || valueTag->closing) return std::nullopt;
            auto member = value(*valueTag, depth + 1);
            if (!member) return std::nullopt;
            // When a key is repeated, the last value wins.
            members.insert_or_assign(std::move(*key), std::move(*member));
        }
    }

    std::optional<PropertyList> array(const Tag& tag, int depth) {
        PropertyList::Array elements;
        if (tag.empty) return PropertyList{std::move(elements)};
        for (;;) {
            if (!skipMarkup()) return std::nullopt;
            auto next = readTag();
            if (!next) return std::nullopt;
            // The closing tags of the elements are consumed by value, so one seen here can only
            // end the array itself.
            if (next->closing) {
                if (next->name != "array") return std::nullopt;
                return PropertyList{std::move(elements)};
            }
            auto element = value(*next, depth + 1);
            if (!element) return std::nullopt;
            elements.push_back(std::move(*element));
        }
    }

    // Skips white space, comments, processing instructions and the document
    // type declaration; false on an unterminated one.
    bool skipMarkup() {
        for (;;) {
            while (position_ < text_.size() && isSpace(text_[position_])) ++position_;
            const std::string_view rest = text_.substr(position_);
            std::string_view terminator;
            if (rest.substr(0, 4) == "<!--") {
                terminator = "-->";
            } else if (rest.substr(0, 2) == "<?") {
                terminator = "?>";
            } else if (rest.substr(0, 9) == "<!DOCTYPE") {
                // The declaration ends at the first ">", and nothing in it is interpreted, so it
                // cannot define entities for decodeEntity.
                terminator = ">";
            } else {
                return true;
            }
            // Searching from two characters in keeps the "?" of "<?" from serving as part of "?>"
            // as well.
            const std::size_t end = text_.find(terminator, position_ + 2);
            if (end == std::string_view::npos) return false;
            position_ = end + terminator.size();
        }
    }

    std::optional<Tag> readTag() {
        if (position_ >= text_.size() || text_[position_] != '<') return std::nullopt;
        ++position_;
        Tag tag;
        if (position_ < text_.size() && text_[position_] == '/') {
            tag.closing = true;
            ++position_;
        }
        const std::size_t nameStart = position_;
        while (position_ < text_.size() && isNameCharacter(text_[position_])) ++position_;
        tag.name = text_.substr(nameStart, position_ - nameStart);
        // Neither "!" nor "?" is a name character, so markup that skipMarkup did not take fails
        // here.
        if (tag.name.empty()) return std::nullopt;
        // Attributes are passed over without being checked, but quotes are tracked so that a ">"
        // inside a quoted value does not end the tag.
        char quote = '\0';
        for (; position_ < text_.size(); ++position_) {
            const char c = text_[position_];
            if (quote != '\0') {
                if (c == quote) quote = '\0';
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                // The name is not empty, so there is a character before the ">" to look at.
                tag.empty = text_[position_ - 1] == '/';
                ++position_;
                if (tag.closing && tag.empty) return std::nullopt;
                return tag;
            }
        }
        return std::nullopt;
    }

    static bool isNameCharacter(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-' || c == ':' || c == '.';
    }

    // White space and comments may precede the closing tag, but text may not. The tag is consumed
    // even when it is the wrong one.
    bool closes(std::string_view name) {
        if (!skipMarkup()) return false;
        const auto tag = readTag();
        return tag && tag->closing && tag->name == name;
    }

    // Character data up to the closing tag, with entities, character
    // references and CDATA sections resolved; any other element fails.
    std::optional<std::string> textUntilClose(std::string_view name) {
        std::string out;
        for (;;) {
            const std::size_t special = text_.find_first_of("<&", position_);
            // Without another "<" or "&" there can be no closing tag, so the element is
            // unterminated.
            if (special == std::string_view::npos) return std::nullopt;
            out.append(text_.substr(position_, special - position_));
            position_ = special;
            const std::string_view rest = text_.substr(position_);
            if (rest.front() == '&') {
                const std::size_t semicolon = rest.find(';');
                if (semicolon == std::string_view::npos) return std::nullopt;
                // For "&amp;" the semicolon is at 4, so three characters, "amp", are decoded and
                // the cursor moves on by 5.
                auto decoded = decodeEntity(rest.substr(1, semicolon - 1));
                if (!decoded) return std::nullopt;
                out += *decoded;
                position_ += semicolon + 1;
            } else if (rest.substr(0, 9) == "<![CDATA[") {
                const std::size_t end = rest.find("]]>");
                if (end == std::string_view::npos) return std::nullopt;
                // The nine characters of the opening mark are left out, and the content is copied
                // as it stands, so "&lt;" inside a section stays four characters.
                out.append(rest.substr(9, end - 9));
                position_ += end + 3;
            } else if (rest.substr(0, 4) == "<!--") {
                const std::size_t end = rest.find("-->");
                if (end == std::string_view::npos) return std::nullopt;
                // A comment adds nothing and the text on both sides is joined: "a<!-- x -->b"
                // gives "ab".
                position_ += end + 3;
            } else {
                const auto tag = readTag();
                if (!tag || !tag->closing || tag->name != name) return std::nullopt;
                return out;
            }
        }
    }

    // Not owned: the caller's text must outlive the reader. Text is copied into strings before it
    // goes into a result.
    std::string_view text_;
    std::size_t position_ = 0;
};

} // namespace

std::optional<PropertyList> parseXmlPropertyList(std::string_view text) {
    if (!isValidUtf8Text(text)) return std::nullopt;
    return XmlReader(text).document();
}

} // namespace qvn::platform
