#include "QVNCore/Workload/BootSession.hpp"

#include "platform/MachHost.hpp"

#include <cstddef>
#include <cstring>

namespace qvn {

std::string currentBootSession() {
    // A UUID in text is 36 characters; the room leaves plenty beside it.
    char text[128] = {};
    std::size_t size = sizeof text;
    if (platform::sysctlbyname("kern.bootsessionuuid", text, &size, nullptr, 0) != 0) return {};
    return std::string(text, ::strnlen(text, sizeof text));
}

} // namespace qvn
