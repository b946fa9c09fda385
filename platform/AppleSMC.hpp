#pragma once
// The System Management Controller's user client, reached through the
// IOKit service calls. Linux has no such controller, so the stand-in
// answers key reads from the machine's temperature sensors: the CPU
// package sensor (an hwmon chip such as coretemp or k10temp, else a CPU
// thermal zone, else the ACPI zone) answers "TC0P" in "sp78". The platform
// root's var/smc.json adds or replaces keys, so flows can be run and tried
// on machines without sensors:
//   {"temperatures": {"Tp09": 71.5}}                        a "flt " key
//   {"keys": {"TC0D": {"type": "ui8 ", "bytes": [50]}}}      any raw answer
// Keys are looked up afresh on every call. The service, "AppleSMC" in the
// registry (IOKit.hpp), exists while the controller has at least one key.

#include "platform/IOKit.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

namespace qvn::platform {

using io_connect_t = io_object_t;
using task_port_t = std::uint32_t;

inline constexpr IOReturn kIOReturnUnsupported = 0x2c7;
inline constexpr IOReturn kIOReturnNotOpen = 0x2cd;

// Tests point the stand-in at a fixture sysfs folder through this variable.
inline constexpr const char* kSysFolderVariable = "QVN_SYS_DIR";

// $QVN_SYS_DIR when set, else /sys.
std::filesystem::path sysFolder();

// Whether the controller answers at least one key now.
bool smcHasKeys();

IOReturn IOServiceOpen(io_service_t service, task_port_t owningTask, std::uint32_t type, io_connect_t* connect);

// The parameter block the controller exchanges through selector 2: 80 bytes
// each way, multi-byte fields in the machine's byte order, every byte not
// named here zero in a request.
namespace smc {

inline constexpr std::uint32_t kSelector = 2;
inline constexpr std::size_t kBlockSize = 80;
using Block = std::array<std::uint8_t, kBlockSize>;

inline constexpr std::size_t kKeyOffset = 0;       // the key's four-character code
inline constexpr std::size_t kDataSizeOffset = 28; // bytes to read; a key's value size
inline constexpr std::size_t kDataTypeOffset = 32; // a key's type, as a four-character code
inline constexpr std::size_t kResultOffset = 40;   // 0 when the controller accepted the request
inline constexpr std::size_t kCommandOffset = 42;
inline constexpr std::size_t kBytesOffset = 48;    // a value read's bytes
inline constexpr std::size_t kMaxValueBytes = kBlockSize - kBytesOffset;

inline constexpr std::uint8_t kReadBytes = 5;
inline constexpr std::uint8_t kReadKeyInfo = 9;

inline std::uint32_t readWord(const std::uint8_t* block, std::size_t offset) {
    std::uint32_t word = 0;
    std::memcpy(&word, block + offset, sizeof word);
    return word;
}

inline void writeWord(std::uint8_t* block, std::size_t offset, std::uint32_t word) {
    std::memcpy(block + offset, &word, sizeof word);
}

} // namespace smc

// Selector 2 takes and gives the controller's parameter block.
IOReturn IOConnectCallStructMethod(io_connect_t connection, std::uint32_t selector, const void* input,
                                   std::size_t inputSize, void* output, std::size_t* outputSize);

IOReturn IOServiceClose(io_connect_t connection);

// Services retained and connections open in this process, which callers
// must give back.
std::size_t smcObjectsInUse();

} // namespace qvn::platform
