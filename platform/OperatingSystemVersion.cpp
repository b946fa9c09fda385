/*
 * Asks uname for the kernel release and parses its leading numbers; a failed call gives 0.0.0.
 */
#include "platform/OperatingSystemVersion.hpp"

#include <sys/utsname.h>

#include <charconv>
#include <cstring>

namespace qvn::platform {

OperatingSystemVersion versionOfRelease(const char* release) {
    int numbers[3] = {0, 0, 0};
    const char* at = release;
    const char* end = release + std::strlen(release);
    for (int& number : numbers) {
        const auto [next, error] = std::from_chars(at, end, number);
        if (error != std::errc()) {
            number = 0;
            break;
        }
        // Anything but a dot ends the parse, so "6.1-rc2" stops after the 1 and gives 6, 1, 0.
        if (next == end || *next != '.') break;
        at = next + 1;
    }
    return {numbers[0], numbers[1], numbers[2]};
}

OperatingSystemVersion operatingSystemVersion() {
    utsname names{};
    if (::uname(&names) != 0) return {};
    return versionOfRelease(names.release);
}

} // namespace qvn::platform
