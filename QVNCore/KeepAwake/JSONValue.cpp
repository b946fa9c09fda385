#include "QVNCore/KeepAwake/JSONValue.hpp"

#include <cmath>
#include <cstdint>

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
        if (std::trunc(number) == number && std::fabs(number) < kExactIntegerLimit) {
            value = static_cast<std::int64_t>(number);
        }
    } else if (value.is_structured()) {
        for (nlohmann::json& element : value) writeWholeNumbersAsIntegers(element);
    }
}

} // namespace

JSONValue::JSONValue(const nlohmann::json& value) : value_(value) {
    storeNumbersAsDoubles(value_);
}

nlohmann::json JSONValue::toJson() const {
    nlohmann::json written = value_;
    writeWholeNumbersAsIntegers(written);
    return written;
}

} // namespace qvn
