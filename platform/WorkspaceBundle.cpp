/*
 * Turns a process id into a running application and reads what a bundle says of itself.
 * applicationOf chains the steps: the pid gives an executable path, the path its bundle, and the
 * cache that bundle's Info.plist values. A step that finds nothing ends the chain with no
 * application, which is also how a process that exits midway is handled.
 */
#include "platform/WorkspaceBundle.hpp"

#include "platform/BundleCache.hpp"
#include "platform/Libproc.hpp"
#include "platform/PropertyList.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace qvn::platform {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> textMember(const PropertyList& list, std::string_view key) {
    const PropertyList* member = list.find(key);
    const std::string* text = member != nullptr ? member->as<std::string>() : nullptr;
    if (text == nullptr || text->empty()) return std::nullopt;
    return *text;
}

// The lengths must match as well. The casts matter because tolower is undefined for negative char
// values other than EOF.
bool sameLetters(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Bundles write these flags as Booleans, numbers or the texts YES and 1.
bool flagMember(const PropertyList& list, std::string_view key) {
    const PropertyList* member = list.find(key);
    if (member == nullptr) return false;
    if (const bool* flag = member->as<bool>()) return *flag;
    if (const std::int64_t* number = member->as<std::int64_t>()) return *number != 0;
    if (const std::string* text = member->as<std::string>()) {
        return *text == "1" || sameLetters(*text, "yes") || sameLetters(*text, "true");
    }
    return false;
}

} // namespace

BundleInfo readBundle(const std::filesystem::path& bundle) {
    BundleInfo info;
    const std::optional<PropertyList> list = readPropertyList(bundle / "Contents" / "Info.plist");
    // A list that cannot be read or is not a dictionary gives a bundle with no texts and the
    // regular policy.
    if (!list || list->as<PropertyList::Dictionary>() == nullptr) return info;
    info.identifier = textMember(*list, "CFBundleIdentifier");
    info.name = textMember(*list, "CFBundleDisplayName");
    if (!info.name) info.name = textMember(*list, "CFBundleName");
    info.executable = textMember(*list, "CFBundleExecutable");
    // Background-only is tested first, so it wins when a bundle sets both flags.
    if (flagMember(*list, "LSBackgroundOnly")) {
        info.policy = ActivationPolicy::prohibited;
    } else if (flagMember(*list, "LSUIElement")) {
        info.policy = ActivationPolicy::accessory;
    }
    return info;
}

// "/Applications/Name.app/Contents/MacOS/Name" gives "/Applications/Name.app"; a program one
// folder deeper, as in "MacOS/tools/x", gives none.
std::optional<std::filesystem::path> bundleOfExecutable(const std::filesystem::path& executable) {
    const fs::path macOS = executable.parent_path();
    const fs::path contents = macOS.parent_path();
    const fs::path bundle = contents.parent_path();
    if (macOS.filename() != "MacOS" || contents.filename() != "Contents" || bundle.extension() != ".app") {
        return std::nullopt;
    }
    return bundle;
}

std::vector<pid_t> allPids() {
    const int needed = proc_listpids(PROC_ALL_PIDS, 0, nullptr, 0);
    if (needed <= 0) return {};
    // Room for processes that start between the two calls.
    std::vector<int> slots(static_cast<std::size_t>(needed) / sizeof(int) + 64);
    const int bytes = proc_listpids(PROC_ALL_PIDS, 0, slots.data(), static_cast<int>(slots.size() * sizeof(int)));
    if (bytes <= 0) return {};
    // Cuts off the slots the second call left unfilled, which would otherwise read as pid 0.
    slots.resize(static_cast<std::size_t>(bytes) / sizeof(int));
    return {slots.begin(), slots.end()};
}

std::optional<std::filesystem::path> executableOf(pid_t pid) {
    std::array<char, 4096> buffer{};
    if (proc_pidpath(pid, buffer.data(), buffer.size()) <= 0) return std::nullopt;
    return std::filesystem::path(buffer.data());
}

std::optional<pid_t> parentOf(pid_t pid) {
    BsdInfo info{};
    // The call returns the bytes it filled in, so anything but the full size means there is no
    // usable record.
    if (proc_pidinfo(pid, PROC_PIDTBSDINFO, 0, &info, sizeof info) != sizeof info) return std::nullopt;
    return static_cast<pid_t>(info.pbi_ppid);
}

std::optional<RunningApplication> applicationOf(pid_t pid, BundleCache& bundles) {
    const std::optional<std::filesystem::path> executable = executableOf(pid);
    const std::optional<std::filesystem::path> bundle = executable ? bundleOfExecutable(*executable) : std::nullopt;
    if (!bundle) return std::nullopt;
    // When the bundle names no executable, any program directly in its Contents/MacOS counts as
    // the app.
    const BundleInfo info = bundles.read(*bundle);
    // Other programs in Contents/MacOS are the app's helpers, not the app.
    if (info.executable && executable->filename() != *info.executable) return std::nullopt;
    return RunningApplication{pid, info.identifier, info.name, bundle->string(), info.policy};
}

} // namespace qvn::platform
