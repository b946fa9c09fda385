#pragma once
// The I/O Registry calls the core makes: find a service by class name, copy
// a property of it, give it back. Two services exist here: "AppleSMC" (see
// AppleSMC.hpp), present while the controller has a key, and the power
// management root domain "IOPMrootDomain", always present, whose
// "AppleClamshellState" property tells whether the lid is closed. Linux
// has no registry, so that property comes from the platform root's
// var/lid.json when it sets one ({"closed": true}; a number or a text is
// passed on as such), else from the ACPI lid button's state file
// (<acpi>/button/lid/*/state, "state:      closed"); without either the
// property is missing, as on a Mac without a lid.

// IOReturn and its codes are those of the power assertion calls.
#include "platform/PowerAssertions.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace qvn::platform {

using io_object_t = std::uint32_t;
using io_service_t = io_object_t;
using io_registry_entry_t = io_object_t;

inline constexpr std::uint32_t kIOMainPortDefault = 0;

// Tests point the lid stand-in at a fixture ACPI folder through this
// variable.
inline constexpr const char* kAcpiFolderVariable = "QVN_ACPI_DIR";

// $QVN_ACPI_DIR when set, else /proc/acpi.
std::filesystem::path acpiFolder();

// What a matching dictionary asks for: a service of this class name.
struct IOMatchingDictionary {
    std::string serviceClass;
};

IOMatchingDictionary IOServiceMatching(const char* name);

// A retained service, or 0 when none matches.
io_service_t IOServiceGetMatchingService(std::uint32_t mainPort, const IOMatchingDictionary& matching);

// A registry property: a number, a Boolean or a text.
using IOPropertyValue = std::variant<std::int64_t, bool, std::string>;

// A copy of the entry's property, or nothing when it has none.
std::optional<IOPropertyValue> IORegistryEntryCreateCFProperty(io_registry_entry_t entry, std::string_view key);

IOReturn IOObjectRelease(io_object_t object);

// The class of a service this process holds, or nothing.
std::optional<std::string> retainedServiceClass(io_service_t service);

// Services of this class this process holds.
std::size_t retainedServices(std::string_view serviceClass);

} // namespace qvn::platform
