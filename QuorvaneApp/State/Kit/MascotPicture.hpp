#pragma once
// Which picture of Pellwick shows the Mac's condition, and where the bundle
// keeps it. The mascot view draws it in a frame `size` wide and 156 high;
// without a readable picture it draws the slate laptop symbol at 54.

#include "QVNCore/KeepAwake/MacStatus.hpp"
#include "QuorvaneApp/State/Kit/Palette.hpp"
#include "QuorvaneApp/State/SymbolName.hpp"

#include <filesystem>
#include <string_view>

namespace qvn {

// The file's name without ".png"; lidClosed's is "lid-closed".
std::string_view mascotResourceName(MascotState state);

// resources/Pellwick/<name>.png
std::filesystem::path mascotPicturePath(const std::filesystem::path& resourcesFolder, MascotState state);

struct MascotLook {
    static constexpr int frameHeight = 156;
    static constexpr std::string_view fallbackSymbol = symbolName("laptopcomputer");
    static constexpr int fallbackSymbolSize = 54;
    static constexpr Srgb fallbackColour = palette::slate;
};

} // namespace qvn
