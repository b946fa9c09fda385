/*
 * Picks the parser for a property list from its opening bytes, and supplies lookup in dictionaries
 * and the UTF-8 checking and encoding helpers declared with the formats.
 */
#include "platform/PropertyList.hpp"

#include "platform/Descriptors.hpp"
#include "platform/PropertyListFormats.hpp"

namespace qvn::platform {

// Decodes each sequence to its code point and then checks the value. E2 82 AC starts with 2,
// becomes 0x82 and then 0x20AC, which is accepted. Empty text is valid.
bool isValidUtf8Text(std::string_view bytes) {
    std::size_t index = 0;
    while (index < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[index]);
        if (lead < 0x80) {
            ++index;
            continue;
        }
        std::size_t length = 0;
        char32_t code = 0;
        // C0 and C1 are left out because they could only begin overlong forms of ASCII.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false;
        }
        // Keeps the loop below from reading past the end when the text stops inside a sequence.
        if (index + length > bytes.size()) return false;
        for (std::size_t next = 1; next < length; ++next) {
            const auto byte = static_cast<unsigned char>(bytes[index + next]);
            if ((byte & 0xC0) != 0x80) return false;
            code = (code << 6) | (byte & 0x3F);
        }
        // Refuses code points written longer than needed, such as E0 80 80 for 0, as well as
        // surrogates and values above 0x10FFFF, such as F4 90 80 80.
        const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        index += length;
    }
    return true;
}

// Puts the high bits in the lead byte and six bits in each following one: 0xE9 becomes C3 A9. The
// caller must pass a valid code point, as the range is not checked here.
void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

const PropertyList* PropertyList::find(std::string_view key) const {
    const auto* dictionary = as<Dictionary>();
    if (dictionary == nullptr) return nullptr;
    const auto entry = dictionary->find(std::string(key));
    return entry == dictionary->end() ? nullptr : &entry->second;
}

std::optional<PropertyList> parsePropertyList(std::string_view bytes) {
    constexpr std::string_view binaryMagic = "bplist00";
    // The binary header is tested first, since the old-text check expects input that is not
    // binary. Input shorter than the header just compares unequal.
    if (bytes.substr(0, binaryMagic.size()) == binaryMagic) return parseBinaryPropertyList(bytes);
    if (looksLikeOpenStep(bytes)) return parseOpenStepPropertyList(bytes);
    return parseXmlPropertyList(bytes);
}

std::optional<PropertyList> readPropertyList(const std::filesystem::path& file) {
    std::string bytes;
    if (readWholeFile(file, bytes) != 0) return std::nullopt;
    return parsePropertyList(bytes);
}

} // namespace qvn::platform
