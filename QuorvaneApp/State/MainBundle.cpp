/*
 * Finds the bundle around an executable, reads its Info.plist once at construction and answers
 * text lookups from that copy. A missing bundle, plist or key ends as nullopt, which the two free
 * functions at the end replace with fixed text.
 */
#include "QuorvaneApp/State/MainBundle.hpp"

#include "QVNCore/Workload/BundleIdentity.hpp"

#include <system_error>
#include <utility>

namespace qvn {

// `path` has been moved from by the time the plist is read, so the read uses `path_`, which must
// stay declared before `info_`.
MainBundle::MainBundle(std::filesystem::path path)
    : path_(std::move(path)), info_(platform::readPropertyList(path_ / "Contents" / "Info.plist")) {}

std::optional<MainBundle> MainBundle::ofRunningExecutable() {
    std::error_code error;
    // The error_code overload reports an unreadable link without throwing, and the app then counts
    // as having no bundle.
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    return around(executable.string());
}

std::optional<MainBundle> MainBundle::around(std::string_view executablePath) {
    const std::optional<std::string> bundle = BundleIdentity::bundlePath(executablePath);
    if (!bundle) return std::nullopt;
    return MainBundle(*bundle);
}

std::optional<std::string> MainBundle::text(std::string_view key) const {
    if (!info_) return std::nullopt;
    const platform::PropertyList* member = info_->find(key);
    if (member == nullptr) return std::nullopt;
    const std::string* value = member->as<std::string>();
    // The key exists but does not hold text.
    if (value == nullptr) return std::nullopt;
    return *value;
}

std::optional<std::string> MainBundle::identifier() const {
    std::optional<std::string> identifier = text("CFBundleIdentifier");
    if (identifier && identifier->empty()) return std::nullopt;
    return identifier;
}

std::string appVersionString(const std::optional<MainBundle>& bundle) {
    if (bundle) {
        if (auto version = bundle->shortVersion()) return *version;
    }
    return "2.2.0";
}

std::string appDisplayName(const std::optional<MainBundle>& bundle) {
    if (bundle) {
        if (auto name = bundle->displayName()) return *name;
    }
    return "Quorvane";
}

} // namespace qvn
