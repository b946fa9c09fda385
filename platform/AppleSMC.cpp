/*
 * Emulates the controller's key reads over a table that is rebuilt for each request. The table
 * starts with the CPU sensor's reading, and entries from the stored state are laid over it. A
 * caller opens a connection on a retained service, passes 80-byte blocks through
 * IOConnectCallStructMethod and closes the connection. Refusals come at two levels: a bad call
 * fails through its IOReturn, while an unknown key or command still returns success and sets the
 * result byte in the reply. Only the set of open connections is shared between calls, under one
 * mutex.
 */
#include "platform/AppleSMC.hpp"

#include "platform/Environment.hpp"
#include "platform/PlatformRoot.hpp"
#include "platform/StandInState.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace qvn::platform {
namespace {

namespace fs = std::filesystem;
using namespace smc;

constexpr std::uint8_t kResultKeyNotFound = 0x84;
constexpr std::uint8_t kResultBadArgument = 0x89;

// Holds at most kMaxValueBytes (80 - 48 = 32) bytes: the two encoders give 2 or 4, and rawAnswer
// refuses longer lists. answerRequest relies on this to stay inside the reply block.
struct KeyAnswer {
    std::string type;
    std::vector<std::uint8_t> bytes;
};

using KeyTable = std::map<std::string, KeyAnswer>;

// Connections this process holds, as the kernel would count them.
struct Connections {
    // Guards both fields below; take it for every access to them.
    std::mutex lock;
    // Incremented before use, so the first handle given out is 0x3001.
    io_connect_t next = 0x3000;
    std::set<io_connect_t> open;
};

Connections& connections() {
    static Connections instance;
    return instance;
}

std::optional<std::string> firstLine(const fs::path& file) {
    std::ifstream stream(file);
    std::string line;
    if (!stream || !std::getline(stream, line)) return std::nullopt;
    return line;
}

std::optional<double> celsiusFromMillidegrees(const fs::path& file) {
    const auto text = firstLine(file);
    if (!text) return std::nullopt;
    long long millidegrees = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), millidegrees);
    // The whole line has to be a number: "45000" gives 45.0, while "45000 mC" or an empty line
    // gives nothing, and the caller goes on to the next sensor.
    if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return static_cast<double>(millidegrees) / 1000.0;
}

std::vector<fs::path> sortedEntries(const fs::path& folder) {
    std::vector<fs::path> entries;
    std::error_code error;
    // The error_code overloads keep a missing folder from throwing; it simply yields an empty
    // list.
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        entries.push_back(entry->path());
    }
    // Directory order is unspecified, so sorting keeps the choice of sensor stable between calls.
    // The order is textual: hwmon10 comes before hwmon2.
    std::ranges::sort(entries);
    return entries;
}

std::optional<double> cpuChipTemperature(const fs::path& sys) {
    constexpr std::string_view cpuChips[] = {"coretemp", "k10temp", "zenpower", "cpu_thermal"};
    for (const auto& chip : sortedEntries(sys / "class" / "hwmon")) {
        const auto name = firstLine(chip / "name");
        if (!name || std::ranges::find(cpuChips, *name) == std::end(cpuChips)) continue;
        // A matching chip without a readable temperature does not end the search; a later one may
        // still answer.
        if (const auto celsius = celsiusFromMillidegrees(chip / "temp1_input")) return celsius;
    }
    return std::nullopt;
}

std::optional<double> thermalZoneTemperature(const fs::path& sys, bool (*wanted)(std::string_view)) {
    for (const auto& zone : sortedEntries(sys / "class" / "thermal")) {
        if (!zone.filename().string().starts_with("thermal_zone")) continue;
        const auto type = firstLine(zone / "type");
        if (!type || !wanted(*type)) continue;
        if (const auto celsius = celsiusFromMillidegrees(zone / "temp")) return celsius;
    }
    return std::nullopt;
}

bool isCpuZone(std::string_view type) {
    return type == "x86_pkg_temp" || type.starts_with("cpu");
}

bool isAcpiZone(std::string_view type) {
    return type == "acpitz";
}

// Goes from the most specific source to the least, and a later one is read only when those before
// it gave nothing.
std::optional<double> cpuTemperature() {
    const fs::path sys = sysFolder();
    if (auto celsius = cpuChipTemperature(sys)) return celsius;
    if (auto celsius = thermalZoneTemperature(sys, isCpuZone)) return celsius;
    return thermalZoneTemperature(sys, isAcpiZone);
}

// Signed 8.8 fixed point, most significant byte first.
std::vector<std::uint8_t> sp78(double celsius) {
    // 71.5 becomes 18304, or 0x4780, sent as 0x47 0x80; -0.5 becomes 0xFF80. The clamp keeps the
    // narrowing in range, so 128 degrees, which would need 32768, is sent as 0x7FFF.
    const auto scaled = static_cast<std::int16_t>(std::clamp(std::lround(celsius * 256), -32768L, 32767L));
    const auto bits = static_cast<std::uint16_t>(scaled);
    return {static_cast<std::uint8_t>(bits >> 8), static_cast<std::uint8_t>(bits & 0xFF)};
}

std::vector<std::uint8_t> littleEndianFloat(double value) {
    const auto single = static_cast<float>(value);
    std::uint32_t bits = 0;
    std::memcpy(&bits, &single, sizeof bits);
    // Shifting fixes the byte order whatever the machine's own is: 71.5 is 0x428F0000 and gives 00
    // 00 8F 42.
    return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
            static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
}

std::optional<KeyAnswer> rawAnswer(const nlohmann::json& entry) {
    if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string() || !entry.contains("bytes") ||
        !entry["bytes"].is_array() || entry["bytes"].size() > kMaxValueBytes) {
        return std::nullopt;
    }
    KeyAnswer answer{entry["type"].get<std::string>(), {}};
    for (const auto& byte : entry["bytes"]) {
        // One refused element, such as -1, 1.5 or 256, drops the whole entry, so a value is never
        // passed on with a byte missing.
        if (!byte.is_number_unsigned() || byte.get<unsigned>() > 0xFF) return std::nullopt;
        answer.bytes.push_back(static_cast<std::uint8_t>(byte.get<unsigned>()));
    }
    return answer;
}

void addSimulatedKeys(KeyTable& table) {
    const nlohmann::json state = StandInState(platformRoot(), "smc").read();
    if (const auto found = state.find("temperatures"); found != state.end() && found->is_object()) {
        for (const auto& [key, value] : found->items()) {
            if (value.is_number()) table[key] = {"flt ", littleEndianFloat(value.get<double>())};
        }
    }
    // Read after the temperatures, so a raw answer wins when both name the same key. A malformed
    // entry is skipped and leaves the earlier answer standing.
    if (const auto found = state.find("keys"); found != state.end() && found->is_object()) {
        for (const auto& [key, value] : found->items()) {
            if (auto answer = rawAnswer(value)) table[key] = std::move(*answer);
        }
    }
}

KeyTable currentKeys() {
    KeyTable table;
    // Must precede addSimulatedKeys, whose assignments replace what is already in the table.
    if (const auto celsius = cpuTemperature()) table["TC0P"] = {"sp78", sp78(*celsius)};
    addSimulatedKeys(table);
    return table;
}

std::uint32_t packCode(std::string_view text) {
    if (text.size() != 4) return 0;
    std::uint32_t code = 0;
    // The first character ends up in the highest byte: "TC0P" is 0x54433050. The cast stops a
    // character above 0x7F from sign-extending over the others.
    for (const char c : text) code = (code << 8) | static_cast<std::uint8_t>(c);
    return code;
}

// Inverse of packCode for four-character text. The result always has four characters, so a table
// key of another length is never matched by a request.
std::string unpackCode(std::uint32_t code) {
    std::string text(4, '\0');
    for (int index = 0; index < 4; ++index) text[index] = static_cast<char>((code >> (8 * (3 - index))) & 0xFF);
    return text;
}

// Fills the reply to one request block; the result byte tells the caller
// whether the controller accepted it.
void answerRequest(const std::uint8_t* request, std::uint8_t* reply) {
    // Clearing the block also sets the result byte to 0, which means accepted; only the refusals
    // below change it.
    std::memset(reply, 0, kBlockSize);
    const std::uint32_t keyCode = readWord(request, kKeyOffset);
    writeWord(reply, kKeyOffset, keyCode);
    const KeyTable keys = currentKeys();
    const auto found = keys.find(unpackCode(keyCode));
    // The key is checked before the command, so an unknown key with an unknown command reports the
    // missing key.
    if (found == keys.end()) {
        reply[kResultOffset] = kResultKeyNotFound;
        return;
    }
    const KeyAnswer& answer = found->second;
    const std::uint32_t wantedSize = readWord(request, kDataSizeOffset);
    switch (request[kCommandOffset]) {
    case kReadKeyInfo:
        writeWord(reply, kDataSizeOffset, static_cast<std::uint32_t>(answer.bytes.size()));
        writeWord(reply, kDataTypeOffset, packCode(answer.type));
        return;
    case kReadBytes:
        if (wantedSize > kMaxValueBytes) break;
        // Copies the smaller of the two sizes: asking for 32 bytes of a two-byte value gives those
        // two, and the rest of the reply stays zero.
        std::copy_n(answer.bytes.begin(), std::min<std::size_t>(wantedSize, answer.bytes.size()),
                    reply + kBytesOffset);
        return;
    default:
        break;
    }
    // Reached only through the breaks above: an oversized read or an unknown command.
    reply[kResultOffset] = kResultBadArgument;
}

} // namespace

fs::path sysFolder() {
    return nonEmptyEnvironmentValue(kSysFolderVariable).value_or("/sys");
}

bool smcHasKeys() {
    return !currentKeys().empty();
}

IOReturn IOServiceOpen(io_service_t service, task_port_t, std::uint32_t type, io_connect_t* connect) {
    // Checked before anything is recorded, so a refused open leaves *connect untouched and there
    // is nothing to close.
    if (connect == nullptr || type != 0 || retainedServiceClass(service) != "AppleSMC") return kIOReturnBadArgument;
    auto& state = connections();
    std::lock_guard guard(state.lock);
    *connect = ++state.next;
    state.open.insert(*connect);
    return kIOReturnSuccess;
}

IOReturn IOConnectCallStructMethod(io_connect_t connection, std::uint32_t selector, const void* input,
                                   std::size_t inputSize, void* output, std::size_t* outputSize) {
    {
        // The lock covers only the lookup, so the file reads behind an answer do not hold up other
        // connections.
        auto& state = connections();
        std::lock_guard guard(state.lock);
        if (!state.open.contains(connection)) return kIOReturnNotOpen;
    }
    if (selector != kSelector) return kIOReturnUnsupported;
    // The input must be exactly one block, but the output buffer may be larger; *outputSize then
    // comes back as 80.
    if (input == nullptr || inputSize != kBlockSize || output == nullptr || outputSize == nullptr ||
        *outputSize < kBlockSize) {
        return kIOReturnBadArgument;
    }
    std::array<std::uint8_t, kBlockSize> request{};
    // answerRequest clears the reply before reading the request, so this copy lets a caller pass
    // one buffer as both input and output.
    std::memcpy(request.data(), input, kBlockSize);
    answerRequest(request.data(), static_cast<std::uint8_t*>(output));
    *outputSize = kBlockSize;
    return kIOReturnSuccess;
}

IOReturn IOServiceClose(io_connect_t connection) {
    auto& state = connections();
    std::lock_guard guard(state.lock);
    // erase returns how many handles it removed, so closing the same connection twice gives
    // kIOReturnNotOpen the second time.
    return state.open.erase(connection) == 1 ? kIOReturnSuccess : kIOReturnNotOpen;
}

std::size_t smcObjectsInUse() {
    std::size_t open = 0;
    {
        // The inner scope releases the lock before retainedServices is called.
        auto& state = connections();
        std::lock_guard guard(state.lock);
        open = state.open.size();
    }
    return retainedServices("AppleSMC") + open;
}

} // namespace qvn::platform
