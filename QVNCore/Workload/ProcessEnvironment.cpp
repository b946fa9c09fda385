/*
 * Reads a process's environment from the argument area the kernel keeps for it. environment asks
 * sysctl twice, first for the size and then for the bytes, and parseArgumentArea turns the bytes
 * into a map. A process that cannot be read gives an empty map, which looks the same as one
 * without variables.
 */
#include "QVNCore/Workload/ProcessEnvironment.hpp"

#include "QVNCore/Support/Text.hpp"
#include "platform/Libproc.hpp"

#include <cstdint>
#include <string>

namespace qvn {
namespace {

constexpr std::size_t kSmallestArea = 5;

// The position just past the NUL that ends the string at `from`, or the end.
std::size_t skipString(std::string_view area, std::size_t from) {
    const std::size_t nul = area.find('\0', from);
    return nul == std::string_view::npos ? area.size() : nul + 1;
}

// The count is stored lowest byte first: bytes 3, 1, 0, 0 give 259. The area must hold at least
// four bytes, which parseArgumentArea checks beforehand.
std::int32_t argumentCount(std::string_view area) {
    std::uint32_t count = 0;
    for (int index = 3; index >= 0; --index) {
        count = (count << 8) | static_cast<unsigned char>(area[static_cast<std::size_t>(index)]);
    }
    return static_cast<std::int32_t>(count);
}

} // namespace

EnvironmentMap LibprocProcessEnvironment::environment(pid_t pid) const {
    if (pid < 2) return {};
    int name[3] = {platform::CTL_KERN, platform::KERN_PROCARGS2, pid};
    std::size_t size = 0;
    if (platform::sysctl(name, 3, nullptr, &size, nullptr, 0) != 0 || size < kSmallestArea) return {};
    std::string area(size, '\0');
    if (platform::sysctl(name, 3, area.data(), &size, nullptr, 0) != 0 || size < kSmallestArea) return {};
    // The second call may write fewer bytes than the first announced, and the NULs left in the
    // buffer are not part of the area.
    area.resize(size);
    return parseArgumentArea(area);
}

EnvironmentMap LibprocProcessEnvironment::parseArgumentArea(std::string_view area) {
    EnvironmentMap variables;
    if (area.size() < 4) return variables;
    std::size_t position = skipString(area, 4); // the executable path
    for (std::int32_t skipped = 0; skipped < argumentCount(area) && position < area.size(); ++skipped) {
        position = skipString(area, position);
    }
    while (position < area.size() && area[position] == '\0') ++position;

    while (position < area.size()) {
        const std::size_t nul = area.find('\0', position);
        if (nul == std::string_view::npos) break; // cut off: not a whole string
        const std::string_view entry = area.substr(position, nul - position);
        position = nul + 1;
        // Text that is not UTF-8 ends the parse; the variables found before it are kept.
        if (!isValidUtf8(entry)) break;
        const std::size_t equals = findCharacter(entry, '=');
        if (equals == std::string_view::npos || equals == 0) continue;
        // A name that occurs again replaces its earlier value.
        variables[std::string(entry.substr(0, equals))] = std::string(entry.substr(equals + 1));
    }
    return variables;
}

} // namespace qvn
