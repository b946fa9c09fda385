#include "QVNCore/KeepAwake/IOPMLidState.hpp"

#include "platform/IOKit.hpp"

namespace qvn {
namespace {

namespace os = qvn::platform;

// A number reads as its truth value; anything but a number or a Boolean
// tells nothing.
std::optional<bool> lidClosed(const os::IOPropertyValue& value) {
    if (const auto* number = std::get_if<std::int64_t>(&value)) return *number != 0;
    if (const auto* flag = std::get_if<bool>(&value)) return *flag;
    return std::nullopt;
}

} // namespace

std::optional<bool> IOPMLidState::isClosed() const {
    const os::io_service_t rootDomain =
        os::IOServiceGetMatchingService(os::kIOMainPortDefault, os::IOServiceMatching("IOPMrootDomain"));
    if (rootDomain == 0) return std::nullopt;
    std::optional<bool> closed;
    if (const auto property = os::IORegistryEntryCreateCFProperty(rootDomain, "AppleClamshellState")) {
        closed = lidClosed(*property);
    }
    os::IOObjectRelease(rootDomain);
    return closed;
}

} // namespace qvn
