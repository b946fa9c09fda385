/*
 * Answers a few I/O Registry calls from a process-wide table of handles guarded by one mutex.
 * Matching a service enters a new handle with its class name, reading a property looks that class
 * up again, and releasing erases the entry, so a handle works only between its match and its
 * release. The lid state is worked out afresh at each property read.
 */
#include "platform/IOKit.hpp"

#include "platform/AppleSMC.hpp"
#include "platform/Environment.hpp"
#include "platform/PlatformRoot.hpp"
#include "platform/StandInState.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <vector>

namespace qvn::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSMCClass = "AppleSMC";
constexpr std::string_view kRootDomainClass = "IOPMrootDomain";
constexpr std::string_view kClamshellProperty = "AppleClamshellState";

// Services this process holds, as the kernel would count them.
struct Services {
    std::mutex lock;
    // Raised before use, so the first handle is 0x1001; 0 is what callers get for no match.
    io_object_t next = 0x1000;
    std::map<io_object_t, std::string> classes;
};

Services& services() {
    static Services instance;
    return instance;
}

bool serviceExists(std::string_view serviceClass) {
    return serviceClass == kRootDomainClass || (serviceClass == kSMCClass && smcHasKeys());
}

std::optional<IOPropertyValue> lidFromRootState() {
    const nlohmann::json state = StandInState(platformRoot(), "lid").read();
    const auto closed = state.find("closed");
    // A missing key, like a value of another type such as null or a fraction, gives nothing, which
    // sends the caller on to ACPI.
    if (closed == state.end()) return std::nullopt;
    if (closed->is_boolean()) return closed->get<bool>();
    if (closed->is_number_integer()) return closed->get<std::int64_t>();
    if (closed->is_string()) return closed->get<std::string>();
    return std::nullopt;
}

std::optional<IOPropertyValue> lidFromAcpi() {
    std::vector<fs::path> lids;
    std::error_code error;
    for (fs::directory_iterator entry(acpiFolder() / "button" / "lid", error), end; !error && entry != end;
         entry.increment(error)) {
        lids.push_back(entry->path());
    }
    // Directory order is unspecified; sorting makes the same lid win each time when there are
    // several.
    std::ranges::sort(lids);
    for (const auto& lid : lids) {
        std::ifstream file(lid / "state");
        std::string label;
        std::string state;
        // Extraction skips the run of blanks, so "state:      closed" yields "state:" and
        // "closed". A file that reads otherwise passes the turn to the next lid.
        if (!(file >> label >> state) || label != "state:") continue;
        if (state == "closed") return true;
        if (state == "open") return false;
    }
    return std::nullopt;
}

} // namespace

fs::path acpiFolder() {
    return nonEmptyEnvironmentValue(kAcpiFolderVariable).value_or("/proc/acpi");
}

IOMatchingDictionary IOServiceMatching(const char* name) {
    return {name != nullptr ? name : ""};
}

io_service_t IOServiceGetMatchingService(std::uint32_t mainPort, const IOMatchingDictionary& matching) {
    if (mainPort != kIOMainPortDefault || !serviceExists(matching.serviceClass)) return 0;
    auto& state = services();
    std::lock_guard guard(state.lock);
    const io_service_t service = ++state.next;
    state.classes.emplace(service, matching.serviceClass);
    return service;
}

std::optional<IOPropertyValue> IORegistryEntryCreateCFProperty(io_registry_entry_t entry, std::string_view key) {
    // retainedServiceClass takes and drops the lock itself, so no lock is held while the files are
    // read. For a handle not in the table it gives nothing, which never equals a class name.
    if (retainedServiceClass(entry) != kRootDomainClass || key != kClamshellProperty) return std::nullopt;
    if (auto fromRoot = lidFromRootState()) return fromRoot;
    return lidFromAcpi();
}

IOReturn IOObjectRelease(io_object_t object) {
    auto& state = services();
    std::lock_guard guard(state.lock);
    // Erasing finds the handle once; a second release of it is a bad argument.
    return state.classes.erase(object) == 1 ? kIOReturnSuccess : kIOReturnBadArgument;
}

std::optional<std::string> retainedServiceClass(io_service_t service) {
    auto& state = services();
    std::lock_guard guard(state.lock);
    const auto found = state.classes.find(service);
    if (found == state.classes.end()) return std::nullopt;
    return found->second;
}

std::size_t retainedServices(std::string_view serviceClass) {
    auto& state = services();
    std::lock_guard guard(state.lock);
    return static_cast<std::size_t>(std::ranges::count_if(
        state.classes, [&](const auto& entry) { return entry.second == serviceClass; }));
}

} // namespace qvn::platform
