/*
 * Turns a binary property list into a tree of PropertyList values, or gives nothing as soon as any
 * part of it is malformed. The trailer is read first because it says where the offset table lies
 * and how wide offsets and references are; from the top object the reader then descends
 * recursively, looking up each reference in the table and decoding by marker. Every step shares
 * one expansion budget, which only shrinks, and one set of flags for the containers being
 * expanded. Lengths are checked before bytes are read.
 */
#include "platform/PropertyListFormats.hpp"

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

// Layout: the header "bplist00", the objects, a table with the offset of
// every object, and a 32-byte trailer (6 unused bytes, offset size, object
// reference size, object count, top object, table offset; big-endian).
// Each object starts with a marker byte: the high nibble is its type, the
// low nibble a small size or 0xF when an integer object with the size
// follows. Containers hold references, which are indexes into the table.

namespace qvn::platform {
namespace {

constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kTrailerSize = 32;
// One shared object may be referenced from many places, so a small file
// can describe an enormous tree; past this much expanded content the file
// is refused.
constexpr std::size_t kExpansionAllowance = 16u << 20;

// Values of a marker's high nibble; those not listed end in the default case of object() and
// refuse the document.
enum Marker : std::uint8_t {
    kSimple = 0x0,
    kInteger = 0x1,
    kReal = 0x2,
    kDate = 0x3,
    kData = 0x4,
    kAsciiString = 0x5,
    kUtf16String = 0x6,
    kArray = 0xA,
    kDictionary = 0xD,
};

// Checks no bounds, so callers must have done so; `size` is at most 8. The bytes 01 02 give 1 *
// 256 + 2 = 258. Without the cast to unsigned char, a byte such as FF could be sign-extended and
// overwrite the higher bits.
std::uint64_t bigEndian(std::string_view bytes, std::size_t at, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t index = 0; index < size; ++index) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + index]);
    }
    return value;
}

class BinaryReader {
public:
    explicit BinaryReader(std::string_view bytes) : bytes_(bytes) {}

    std::optional<PropertyList> document() {
        // Keeps the subtraction below from wrapping and the trailer reads inside the input.
        if (bytes_.size() < kHeaderSize + 1 + kTrailerSize) return std::nullopt;
        const std::size_t trailer = bytes_.size() - kTrailerSize;
        offsetSize_ = static_cast<unsigned char>(bytes_[trailer + 6]);
        referenceSize_ = static_cast<unsigned char>(bytes_[trailer + 7]);
        const std::uint64_t count = bigEndian(bytes_, trailer + 8, 8);
        const std::uint64_t top = bigEndian(bytes_, trailer + 16, 8);
        const std::uint64_t table = bigEndian(bytes_, trailer + 24, 8);
        if (offsetSize_ < 1 || offsetSize_ > 8 || referenceSize_ < 1 || referenceSize_ > 8) return std::nullopt;
        if (table <= kHeaderSize || table >= trailer) return std::nullopt;
        // Dividing avoids a product that a huge count could overflow: with 10 bytes of table and
        // 2-byte offsets, at most 5 objects pass. After this, any reference below `count` has its
        // table entry inside the file.
        if (count == 0 || count > (trailer - table) / offsetSize_ || top >= count) return std::nullopt;
        objectCount_ = count;
        table_ = static_cast<std::size_t>(table);
        // The allowance grows with the input, so a large honest file is not refused: 1 MiB of
        // input gets 16 + 16 = 32 MiB.
        budget_ = kExpansionAllowance + 16 * bytes_.size();
        visiting_.assign(static_cast<std::size_t>(count), false);
        return object(top, 0);
    }

private:
    // `reference` must be below objectCount_; document() checks that for the top object and
    // referenceAt() for the others. Finding the flag already set means that a container holds
    // itself, directly or through others, and would never end.
    std::optional<PropertyList> object(std::uint64_t reference, int depth) {
        if (depth > kPropertyListMaxDepth || visiting_[reference]) return std::nullopt;
        const std::uint64_t offset = bigEndian(bytes_, table_ + reference * offsetSize_, offsetSize_);
        if (offset < kHeaderSize || offset >= table_) return std::nullopt;
        std::size_t position = static_cast<std::size_t>(offset);
        const auto marker = static_cast<unsigned char>(bytes_[position++]);
        const unsigned info = marker & 0x0F;
        // Charged on every visit, before the type is known, so that even empty objects use up the
        // budget when they are referenced again and again.
        if (!charge(sizeof(PropertyList))) return std::nullopt;
        // A marker of 0x5C is type 5, an ASCII string, with size 12.
        switch (marker >> 4) {
        case kSimple:
            if (info == 0x8 || info == 0x9) return PropertyList{info == 0x9};
            return std::nullopt;
        case kInteger: return wrap(integer(info, position));
        case kReal: return wrap(real(info, position));
        case kDate: {
            if (info != 3) return std::nullopt;
            auto seconds = real(info, position);
            if (!seconds) return std::nullopt;
            return PropertyList{PropertyList::Date{*seconds}};
        }
        case kData: return wrap(data(info, position));
        case kAsciiString: return wrap(asciiString(info, position));
        case kUtf16String: return wrap(utf16String(info, position));
        case kArray:
        case kDictionary: {
            // Set only while the children are read: a container met again inside itself is
            // refused, while one met again beside itself is expanded a second time and charged
            // again.
            visiting_[reference] = true;
            auto result = (marker >> 4) == kArray ? array(info, position, depth) : dictionary(info, position, depth);
            visiting_[reference] = false;
            return result;
        }
        default: return std::nullopt;
        }
    }

    template <typename T>
    static std::optional<PropertyList> wrap(std::optional<T> value) {
        if (!value) return std::nullopt;
        return PropertyList{std::move(*value)};
    }

    // Comparing before subtracting keeps the unsigned budget from wrapping round to a huge value.
    bool charge(std::size_t amount) {
        if (amount > budget_) return false;
        budget_ -= amount;
        return true;
    }

    // Whether `count` items of `unit` bytes fit before the offset table. The position is compared
    // first so that the difference cannot wrap, and `unit` must not be zero. From position 90 with
    // the table at 100, five 2-byte items fit.
    bool available(std::size_t position, std::uint64_t count, std::size_t unit) const {
        return position <= table_ && count <= (table_ - position) / unit;
    }

    // 1, 2 and 4-byte integers are unsigned, 8-byte ones signed; 16-byte
    // ones are kept only when they fit in 64 signed bits.
    std::optional<std::int64_t> integer(unsigned info, std::size_t& position) const {
        if (info > 4) return std::nullopt;
        const std::size_t size = std::size_t{1} << info;
        if (!available(position, size, 1)) return std::nullopt;
        if (size == 16) {
            const std::uint64_t high = bigEndian(bytes_, position, 8);
            const std::uint64_t low = bigEndian(bytes_, position + 8, 8);
            position += size;
            const bool negative = (low >> 63) != 0;
            // The high half must merely repeat the sign of the low half. For -1 both are all ones;
            // 2^63 has a zero high half over a set top bit and is refused.
            if (high != (negative ? ~std::uint64_t{0} : 0)) return std::nullopt;
            return static_cast<std::int64_t>(low);
        }
        const std::uint64_t value = bigEndian(bytes_, position, size);
        position += size;
        // A single byte FF becomes 255, since the bits above it stay zero; eight of them become
        // -1.
        return static_cast<std::int64_t>(value);
    }

    std::optional<double> real(unsigned info, std::size_t& position) const {
        if (info != 2 && info != 3) return std::nullopt;
        const std::size_t size = std::size_t{1} << info;
        if (!available(position, size, 1)) return std::nullopt;
        const std::uint64_t bits = bigEndian(bytes_, position, size);
        position += size;
        if (size == 4) return static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
        return std::bit_cast<double>(bits);
    }

    // The count of a data, string or container object, checked against the
    // bytes that are left for `unit`-sized items.
    std::optional<std::size_t> count(unsigned info, std::size_t& position, std::size_t unit) const {
        std::uint64_t value = info;
        // For the bytes 5F 10 14 the size is in the integer after the marker: 10 announces one
        // byte, 14 is the size 20. `position` is left on the first item, which the callers rely
        // on.
        if (info == 0xF) {
            if (!available(position, 1, 1)) return std::nullopt;
            const auto marker = static_cast<unsigned char>(bytes_[position++]);
            if ((marker >> 4) != kInteger || (marker & 0x0F) > 3) return std::nullopt;
            const auto sized = integer(marker & 0x0F, position);
            if (!sized || *sized < 0) return std::nullopt;
            value = static_cast<std::uint64_t>(*sized);
        }
        if (!available(position, value, unit)) return std::nullopt;
        return static_cast<std::size_t>(value);
    }

    std::optional<PropertyList::Data> data(unsigned info, std::size_t& position) {
        const auto size = count(info, position, 1);
        // count() has already held the size against the file; the charge also covers the same
        // bytes being copied out through many references.
        if (!size || !charge(*size)) return std::nullopt;
        const auto* start = reinterpret_cast<const std::uint8_t*>(bytes_.data() + position);
        return PropertyList::Data(start, start + *size);
    }

    std::optional<std::string> asciiString(unsigned info, std::size_t& position) {
        const auto size = count(info, position, 1);
        if (!size || !charge(*size)) return std::nullopt;
        const std::string_view text = bytes_.substr(position, *size);
        for (const char c : text) {
            if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
        }
        return std::string(text);
    }

    // A lone surrogate has no UTF-8 form and becomes U+FFFD.
    std::optional<std::string> utf16String(unsigned info, std::size_t& position) {
        const auto units = count(info, position, 2);
        // A unit takes at most 3 bytes of UTF-8; a surrogate pair takes 4 for its two units, so 3
        // per unit is always enough.
        if (!units || !charge(*units * 3)) return std::nullopt;
        std::string text;
        for (std::size_t index = 0; index < *units; ++index) {
            const auto unit = static_cast<char32_t>(bigEndian(bytes_, position + 2 * index, 2));
            if (unit >= 0xD800 && unit <= 0xDBFF && index + 1 < *units) {
                const auto next = static_cast<char32_t>(bigEndian(bytes_, position + 2 * index + 2, 2));
                if (next >= 0xDC00 && next <= 0xDFFF) {
                    // The units D83D DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra
                    // step of `index` skips the second half.
                    appendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                    ++index;
                    continue;
                }
            }
            appendUtf8(text, unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit);
        }
        return text;
    }

    std::optional<std::uint64_t> referenceAt(std::size_t position) const {
        const std::uint64_t reference = bigEndian(bytes_, position, referenceSize_);
        if (reference >= objectCount_) return std::nullopt;
        return reference;
    }

    // `position` is a copy here, as the elements are found through the table and not behind one
    // another. One bad element fails the whole array.
    std::optional<PropertyList> array(unsigned info, std::size_t position, int depth) {
        const auto size = count(info, position, referenceSize_);
        if (!size) return std::nullopt;
        PropertyList::Array elements;
        for (std::size_t index = 0; index < *size; ++index) {
            const auto reference = referenceAt(position + index * referenceSize_);
            if (!reference) return std::nullopt;
            auto element = object(*reference, depth + 1);
            if (!element) return std::nullopt;
            elements.push_back(std::move(*element));
        }
        return PropertyList{std::move(elements)};
    }

    std::optional<PropertyList> dictionary(unsigned info, std::size_t position, int depth) {
        const auto size = count(info, position, 2 * std::size_t{referenceSize_});
        if (!size) return std::nullopt;
        PropertyList::Dictionary members;
        // All key references come first, then all value references in the same order: with 3
        // entries and 2-byte references the values start 6 bytes after the keys.
        const std::size_t values = position + *size * referenceSize_;
        for (std::size_t index = 0; index < *size; ++index) {
            const auto keyReference = referenceAt(position + index * referenceSize_);
            const auto valueReference = referenceAt(values + index * referenceSize_);
            if (!keyReference || !valueReference) return std::nullopt;
            auto key = object(*keyReference, depth + 1);
            // Both string types decode to std::string and may serve as keys; any other type
            // refuses the dictionary.
            if (!key || key->as<std::string>() == nullptr) return std::nullopt;
            auto member = object(*valueReference, depth + 1);
            if (!member) return std::nullopt;
            // When a key occurs twice, the later value replaces the earlier one.
            members.insert_or_assign(std::move(std::get<std::string>(key->value)), std::move(*member));
        }
        return PropertyList{std::move(members)};
    }

    // Only a view: the caller's bytes must outlive the reader.
    std::string_view bytes_;
    unsigned offsetSize_ = 0;
    unsigned referenceSize_ = 0;
    std::uint64_t objectCount_ = 0;
    // Also the upper bound for object content, which may not run into the table.
    std::size_t table_ = 0;
    std::size_t budget_ = 0;
    std::vector<bool> visiting_;
};

} // namespace

std::optional<PropertyList> parseBinaryPropertyList(std::string_view bytes) {
    return BinaryReader(bytes).document();
}

} // namespace qvn::platform
