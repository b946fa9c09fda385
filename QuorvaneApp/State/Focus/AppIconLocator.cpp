/*
 * Finds a bundle's icon by reading the name from its property list, checking that name, and then
 * probing the disk for the file and its PNG sibling. A missing list or an entry that is not a
 * string gives an empty result.
 */
#include "QuorvaneApp/State/Focus/AppIconLocator.hpp"

#include "platform/PropertyList.hpp"

#include <string>
#include <system_error>

namespace qvn {

namespace fs = std::filesystem;

std::optional<fs::path> AppIconLocator::iconFile(const fs::path& bundle) {
    const auto info = platform::readPropertyList(bundle / "Contents" / "Info.plist");
    const platform::PropertyList* entry = info ? info->find("CFBundleIconFile") : nullptr;
    const std::string* name = entry ? entry->as<std::string>() : nullptr;
    // A name that climbs out of Resources is not the bundle's icon.
    if (name == nullptr || name->empty() || fs::path(*name).filename() != fs::path(*name)) return std::nullopt;
    fs::path named = bundle / "Contents" / "Resources" / *name;
    if (!named.has_extension()) named += ".icns";
    // With an error code passed in, a missing file or an unreadable folder counts as no file
    // instead of throwing.
    std::error_code error;
    if (fs::is_regular_file(named, error)) return named;
    fs::path png = named;
    png.replace_extension(".png");
    if (fs::is_regular_file(png, error)) return png;
    return std::nullopt;
}

} // namespace qvn
