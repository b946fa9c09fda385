/*
 * Holds any JSON value with its numbers as doubles, and turns whole ones back into integers when
 * it is written out. Construction and toJson each work on a copy, so the shared stored value stays
 * unchanged.
 */
#include "QVNCore/KeepAwake/JSONValue.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <utility>

namespace qvn {
namespace {

constexpr double kExactIntegerLimit = 9007199254740992.0; // 2^53

void storeNumbersAsDoubles(nlohmann::json& value) {
    if (value.is_number()) {
        value = value.get<double>();
    } else if (value.is_structured()) {
        for (nlohmann::json& element : value) storeNumbersAsDoubles(element);
    }
}

void writeWholeNumbersAsIntegers(nlohmann::json& value) {
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // 3.0 is written as 3, while 2.5 stays as it is. Not a number fails the first test and
        // infinity the second, so the cast below is always in range.
        if (std::trunc(number) == number && std::fabs(number) < kExactIntegerLimit) {
            value = static_cast<std::int64_t>(number);
        }
    } else if (value.is_structured()) {
        for (nlohmann::json& element : value) writeWholeNumbersAsIntegers(element);
    }
}

} // namespace

JSONValue::JSONValue(const nlohmann::json& value) {
    auto stored = std::make_shared<nlohmann::json>(value);
    storeNumbersAsDoubles(*stored);
    value_ = std::move(stored);
}

nlohmann::json JSONValue::toJson() const {
    nlohmann::json written = value_ ? *value_ : nlohmann::json();
    writeWholeNumbersAsIntegers(written);
    return written;
}

bool JSONValue::operator==(const JSONValue& other) const {
    // Stands in for an empty pointer, so a default-made value equals one made from a JSON null.
    const nlohmann::json null;
    return (value_ ? *value_ : null) == (other.value_ ? *other.value_ : null);
}

} // namespace qvn
