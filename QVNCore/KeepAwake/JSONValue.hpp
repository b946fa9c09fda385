#pragma once
// A value of a configuration member this build does not know, carried so
// that a save loses nothing another build wrote. Every number is held as a
// 64-bit floating-point value, whatever its form in the file, so an integer
// beyond 2^53 keeps only a double's precision.

#include <nlohmann/json_fwd.hpp>

#include <memory>

namespace qvn {

class JSONValue {
public:
    JSONValue() = default;  // null
    explicit JSONValue(const nlohmann::json& value);

    // Whole numbers a double holds exactly are written as integers, so a
    // carried 3 stays 3 in the file; every other number reads back as the
    // same double.
    nlohmann::json toJson() const;

    // Same kind and content; numbers compare as doubles.
    bool operator==(const JSONValue& other) const;

private:
    // Never changed once made, so copies share it; held by pointer so that
    // the configuration's users need not parse the JSON library. Empty for
    // null.
    std::shared_ptr<const nlohmann::json> value_;
};

} // namespace qvn
