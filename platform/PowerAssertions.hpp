#pragma once
// Power-management assertions, kept as a registry in the platform root so
// that every process of the machine sees the same set. One file per live
// assertion; an assertion whose owner has gone is never listed.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qvn::platform {

using IOPMAssertionID = std::uint32_t;
using IOReturn = int;

inline constexpr IOReturn kIOReturnSuccess = 0;
inline constexpr IOReturn kIOReturnError = 0x2bc;
inline constexpr IOReturn kIOReturnBadArgument = 0x2c2;
inline constexpr std::uint32_t kIOPMAssertionLevelOn = 255;

IOReturn IOPMAssertionCreateWithName(std::string_view type, std::uint32_t level, std::string_view name,
                                     IOPMAssertionID* assertionID);
IOReturn IOPMAssertionRelease(IOPMAssertionID assertionID);

struct PowerAssertionEntry {
    IOPMAssertionID id = 0;
    pid_t ownerPid = 0;
    std::string type;
    std::string name;
    double createdAt = 0; // seconds since 1970
    bool operator==(const PowerAssertionEntry&) const = default;
};

// Live assertions, ordered by owner pid and then creation time.
std::vector<PowerAssertionEntry> listPowerAssertions();

} // namespace qvn::platform
