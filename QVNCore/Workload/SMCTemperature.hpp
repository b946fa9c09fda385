#pragma once
// The CPU temperature from the System Management Controller. Choosing a
// sensor key is the costly part, so it happens once: the reader keeps the
// controller connection open and reads the chosen key on every call.

#include "QVNCore/Workload/TemperatureReading.hpp"
#include "platform/AppleSMC.hpp"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qvn {

class SMCTemperature final : public TemperatureReading {
public:
    // Opens the controller and keeps the first candidate key whose value is
    // plausible (above 0 and below 130 °C); nothing when there is no
    // controller or no such key, with nothing left open.
    static std::unique_ptr<SMCTemperature> make();
    ~SMCTemperature() override;
    SMCTemperature(const SMCTemperature&) = delete;
    SMCTemperature& operator=(const SMCTemperature&) = delete;

    // The chosen key's value as decoded, whatever it is.
    std::optional<double> celsius() const override;
    std::optional<std::string> sensorKey() const;

    // The keys tried, in order.
    static const std::vector<std::string>& candidateKeys();

    // Four ASCII characters, the first in the most significant byte; any
    // other length packs to 0, and a code that is not ASCII unpacks to "".
    static std::uint32_t fourCharCode(std::string_view text);
    static std::string fourCharText(std::uint32_t code);

    // A value of type "flt " (little-endian single precision) or "sp78"
    // (big-endian signed 8.8 fixed point); nothing for any other type or
    // too few bytes.
    static std::optional<double> decodeValue(std::string_view type, std::span<const std::uint8_t> bytes);

private:
    using Block = platform::smc::Block;

    struct KeyInfo {
        std::uint32_t size = 0;
        std::string type;
    };

    SMCTemperature() = default;

    std::optional<KeyInfo> keyInfo(std::uint32_t key) const;
    std::optional<double> readValue(std::uint32_t key, std::uint32_t size, std::string_view type) const;
    std::optional<Block> exchange(const Block& input) const;
    bool chooseKey();

    std::uint32_t connection_ = 0;
    std::optional<std::string> key_;
    std::uint32_t keyValue_ = 0;
    std::uint32_t dataSize_ = 0;
    std::string dataType_;
    mutable std::mutex lock_;
};

} // namespace qvn
