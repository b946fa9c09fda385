#include "QVNCore/Support/JsonTextEncoding.hpp"

#include <cstdint>

namespace qvn {
namespace {

enum class Encoding { utf8, utf16BE, utf16LE, utf32BE, utf32LE };

struct Detected {
    Encoding encoding;
    std::size_t markLength;
};

Detected detect(std::string_view bytes) {
    using namespace std::string_view_literals;
    if (bytes.starts_with("\x00\x00\xFE\xFF"sv)) return {Encoding::utf32BE, 4};
    if (bytes.starts_with("\xFF\xFE\x00\x00"sv)) return {Encoding::utf32LE, 4};
    if (bytes.starts_with("\xFE\xFF"sv)) return {Encoding::utf16BE, 2};
    if (bytes.starts_with("\xFF\xFE"sv)) return {Encoding::utf16LE, 2};
    if (bytes.starts_with("\xEF\xBB\xBF"sv)) return {Encoding::utf8, 3};
    // JSON text starts with an ASCII character, so its zero bytes tell the
    // encoding apart.
    const auto zero = [&](std::size_t index) { return bytes[index] == '\0'; };
    if (bytes.size() >= 4 && zero(0) && zero(1) && zero(2) && !zero(3)) return {Encoding::utf32BE, 0};
    if (bytes.size() >= 4 && !zero(0) && zero(1) && zero(2) && zero(3)) return {Encoding::utf32LE, 0};
    if (bytes.size() >= 2 && zero(0) && !zero(1)) return {Encoding::utf16BE, 0};
    if (bytes.size() >= 2 && !zero(0) && zero(1)) return {Encoding::utf16LE, 0};
    return {Encoding::utf8, 0};
}

void appendUtf8(std::string& text, char32_t point) {
    if (point < 0x80) {
        text += static_cast<char>(point);
    } else if (point < 0x800) {
        text += static_cast<char>(0xC0 | (point >> 6));
        text += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        text += static_cast<char>(0xE0 | (point >> 12));
        text += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (point >> 18));
        text += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (point & 0x3F));
    }
}

// The code units of `width` bytes; nothing when a partial unit at the end
// holds anything but zero bytes.
std::optional<std::u32string> codeUnits(std::string_view bytes, std::size_t width, bool bigEndian) {
    const std::size_t whole = bytes.size() - bytes.size() % width;
    if (bytes.substr(whole).find_first_not_of('\0') != std::string_view::npos) return std::nullopt;
    std::u32string units;
    for (std::size_t at = 0; at < whole; at += width) {
        char32_t unit = 0;
        for (std::size_t byte = 0; byte < width; ++byte) {
            const std::size_t index = at + (bigEndian ? byte : width - 1 - byte);
            unit = (unit << 8) | static_cast<std::uint8_t>(bytes[index]);
        }
        units += unit;
    }
    return units;
}

bool isSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

std::optional<std::string> fromUtf16(const std::u32string& units) {
    std::string text;
    for (std::size_t index = 0; index < units.size(); ++index) {
        char32_t point = units[index];
        if (point >= 0xD800 && point <= 0xDBFF && index + 1 < units.size() && units[index + 1] >= 0xDC00 &&
            units[index + 1] <= 0xDFFF) {
            point = 0x10000 + ((point - 0xD800) << 10) + (units[++index] - 0xDC00);
        } else if (isSurrogate(point)) {
            return std::nullopt;
        }
        appendUtf8(text, point);
    }
    return text;
}

std::optional<std::string> fromUtf32(const std::u32string& units) {
    std::string text;
    for (const char32_t point : units) {
        if (point > 0x10FFFF || isSurrogate(point)) return std::nullopt;
        appendUtf8(text, point);
    }
    return text;
}

} // namespace

std::optional<std::string> jsonTextAsUtf8(std::string_view bytes) {
    const Detected found = detect(bytes);
    const std::string_view body = bytes.substr(found.markLength);
    const bool bigEndian = found.encoding == Encoding::utf16BE || found.encoding == Encoding::utf32BE;
    switch (found.encoding) {
    case Encoding::utf8:
        return std::string(body);
    case Encoding::utf16BE:
    case Encoding::utf16LE:
        if (const auto units = codeUnits(body, 2, bigEndian)) return fromUtf16(*units);
        return std::nullopt;
    case Encoding::utf32BE:
    case Encoding::utf32LE:
        if (const auto units = codeUnits(body, 4, bigEndian)) return fromUtf32(*units);
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace qvn
