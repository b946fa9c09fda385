/*
 * Reads a temperature in degrees Celsius from the AppleSMC service through fixed-size request and
 * reply blocks. make() opens the connection and lets chooseKey probe the candidates; the key, size
 * and type it settles on are reused by each later celsius() call. celsius() and sensorKey() take
 * the lock, while the helpers beneath them do not, so a new caller of readValue must hold it
 * itself. chooseKey can run without it because make() has not yet handed the object out.
 */
#include "QVNCore/Workload/SMCTemperature.hpp"

#include "platform/AppleSMC.hpp"
#include "platform/MachProcessorInfo.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace qvn {
namespace {

namespace os = platform;

constexpr double kHottestPlausible = 130;

using namespace platform::smc;

// Both bounds are exclusive, so a sensor that reports exactly 0 is rejected, as are a missing
// value, NaN and infinity.
bool isPlausible(const std::optional<double>& celsius) {
    return celsius && std::isfinite(*celsius) && *celsius > 0 && *celsius < kHottestPlausible;
}

} // namespace

std::unique_ptr<SMCTemperature> SMCTemperature::make() {
    const os::io_service_t service =
        os::IOServiceGetMatchingService(os::kIOMainPortDefault, os::IOServiceMatching("AppleSMC"));
    if (service == 0) return nullptr;
    os::io_connect_t connection = 0;
    if (os::IOServiceOpen(service, os::mach_task_self(), 0, &connection) != os::kIOReturnSuccess || connection == 0) {
        os::IOObjectRelease(service);
        return nullptr;
    }
    std::unique_ptr<SMCTemperature> reader(new SMCTemperature());
    reader->connection_ = connection;
    const bool chosen = reader->chooseKey();
    if (!chosen) {
        os::IOServiceClose(reader->connection_);
        // Zero tells the destructor that the connection is already closed; otherwise it would be
        // closed twice when the rejected reader is destroyed.
        reader->connection_ = 0;
    }
    os::IOObjectRelease(service);
    return chosen ? std::move(reader) : nullptr;
}

SMCTemperature::~SMCTemperature() {
    if (connection_ != 0) os::IOServiceClose(connection_);
}

// Gives the decoded value as it is: the plausibility range is applied only while choosing the key.
// Nothing is returned when the exchange or the decoding fails.
std::optional<double> SMCTemperature::celsius() const {
    std::lock_guard guard(lock_);
    if (connection_ == 0 || !key_) return std::nullopt;
    return readValue(keyValue_, dataSize_, dataType_);
}

std::optional<std::string> SMCTemperature::sensorKey() const {
    std::lock_guard guard(lock_);
    return key_;
}

// The order is the priority, since chooseKey stops at the first candidate that passes.
const std::vector<std::string>& SMCTemperature::candidateKeys() {
    static const std::vector<std::string> keys{"Tp09", "Tp0D", "Tp0E", "Tp05", "Tp01", "Tp08",
                                               "Tp0C", "Tp00", "Tp04", "TC0P", "TC0D", "TCPU"};
    return keys;
}

// Packs the first character into the highest byte, so "TC0P" becomes 0x54433050. Text of another
// length gives 0.
std::uint32_t SMCTemperature::fourCharCode(std::string_view text) {
    if (text.size() != 4) return 0;
    std::uint32_t code = 0;
    for (const char c : text) code = (code << 8) | static_cast<std::uint8_t>(c);
    return code;
}

std::string SMCTemperature::fourCharText(std::uint32_t code) {
    std::string text(4, '\0');
    for (std::size_t index = 0; index < 4; ++index) {
        const auto byte = static_cast<std::uint8_t>(code >> (8 * (3 - index)));
        // A non-ASCII byte empties the whole text, and an empty type matches no format in
        // decodeValue.
        if (byte > 0x7F) return "";
        text[index] = static_cast<char>(byte);
    }
    return text;
}

// "flt " is a little-endian float: bytes 00 00 36 42 form 0x42360000, which is 45.5. "sp78" is
// big-endian signed fixed point with 8 fraction bits: 2D 80 is 11648, and divided by 256 also
// 45.5. Too few bytes or another type gives nothing.
std::optional<double> SMCTemperature::decodeValue(std::string_view type, std::span<const std::uint8_t> bytes) {
    if (type == "flt " && bytes.size() >= 4) {
        const std::uint32_t bits = std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                                   std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24;
        return double{std::bit_cast<float>(bits)};
    }
    if (type == "sp78" && bytes.size() >= 2) {
        const auto fixed = static_cast<std::int16_t>(std::uint16_t(bytes[0] << 8 | bytes[1]));
        return fixed / 256.0;
    }
    return std::nullopt;
}

std::optional<SMCTemperature::Block> SMCTemperature::exchange(const Block& input) const {
    Block output{};
    std::size_t outputSize = output.size();
    // The call can succeed while the reply carries an error, so the result byte and the reply size
    // are checked as well.
    if (os::IOConnectCallStructMethod(connection_, kSelector, input.data(), input.size(), output.data(),
                                      &outputSize) != os::kIOReturnSuccess ||
        outputSize != output.size() || output[kResultOffset] != 0) {
        return std::nullopt;
    }
    return output;
}

std::optional<SMCTemperature::KeyInfo> SMCTemperature::keyInfo(std::uint32_t key) const {
    Block input{};
    writeWord(input.data(), kKeyOffset, key);
    input[kCommandOffset] = kReadKeyInfo;
    const auto output = exchange(input);
    if (!output) return std::nullopt;
    KeyInfo info{readWord(output->data(), kDataSizeOffset), fourCharText(readWord(output->data(), kDataTypeOffset))};
    if (info.size == 0) return std::nullopt;
    return info;
}

std::optional<double> SMCTemperature::readValue(std::uint32_t key, std::uint32_t size, std::string_view type) const {
    Block input{};
    writeWord(input.data(), kKeyOffset, key);
    writeWord(input.data(), kDataSizeOffset, size);
    input[kCommandOffset] = kReadBytes;
    const auto output = exchange(input);
    if (!output) return std::nullopt;
    const std::size_t available = output->size() - kBytesOffset;
    // The size is capped at what the block holds after kBytesOffset, because a longer subspan
    // would be undefined behaviour.
    return decodeValue(type, std::span(*output).subspan(kBytesOffset, std::min<std::size_t>(size, available)));
}

bool SMCTemperature::chooseKey() {
    for (const auto& candidate : candidateKeys()) {
        const std::uint32_t code = fourCharCode(candidate);
        const auto first = keyInfo(code);
        // Only the widths decodeValue can read are tried: 4 bytes for "flt " and 2 for "sp78".
        if (!first || (first->size != 4 && first->size != 2)) continue;
        const auto second = keyInfo(code);
        if (!second) continue;
        if (!isPlausible(readValue(code, first->size, second->type))) continue;
        key_ = candidate;
        keyValue_ = code;
        dataSize_ = first->size;
        dataType_ = first->type;
        return true;
    }
    return false;
}

} // namespace qvn
