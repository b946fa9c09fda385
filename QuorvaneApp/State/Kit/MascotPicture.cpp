/*
 * Maps a mascot state to a picture name and joins that to the resources folder, without checking
 * that the file exists.
 */
#include "QuorvaneApp/State/Kit/MascotPicture.hpp"

#include <string>

namespace qvn {

std::string_view mascotResourceName(MascotState state) {
    switch (state) {
    case MascotState::sleeping: return "sleeping";
    case MascotState::awake: return "awake";
    case MascotState::hot: return "hot";
    case MascotState::tired: return "tired";
    case MascotState::lidClosed: return "lid-closed";
    }
    // A value outside the cases above falls back to the sleeping picture.
    return "sleeping";
}

std::filesystem::path mascotPicturePath(const std::filesystem::path& resourcesFolder, MascotState state) {
    return resourcesFolder / "Pellwick" / (std::string(mascotResourceName(state)) + ".png");
}

} // namespace qvn
