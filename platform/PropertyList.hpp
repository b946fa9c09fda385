#pragma once
// Property lists as the system reads them: launch-agent definitions and
// application bundles' Info.plist, in the XML, the binary or the old text
// (OpenStep) format.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qvn::platform {

struct PropertyList {
    using Dictionary = std::map<std::string, PropertyList>;
    using Array = std::vector<PropertyList>;
    using Data = std::vector<std::uint8_t>;
    struct Date {
        double secondsSince2001 = 0;
        bool operator==(const Date&) const = default;
    };
    using Value = std::variant<Dictionary, Array, std::string, std::int64_t, double, bool, Date, Data>;

    Value value;

    // The value when it holds a T, else null.
    template <typename T>
    const T* as() const {
        return std::get_if<T>(&value);
    }
    // The member `key` of a dictionary, else null.
    const PropertyList* find(std::string_view key) const;

    bool operator==(const PropertyList&) const = default;
};

// Reads any of the three formats: the binary one by its header, the old
// text one by its first character ("{", "(", a string, or "<" opening
// hexadecimal data), XML otherwise. Malformed input, text that is not UTF-8,
// nesting deeper than 512 levels, integers beyond 64 signed bits and
// dictionaries with keys that are not text give nothing.
std::optional<PropertyList> parsePropertyList(std::string_view bytes);

// Nothing when the file cannot be read or does not parse.
std::optional<PropertyList> readPropertyList(const std::filesystem::path& file);

} // namespace qvn::platform
