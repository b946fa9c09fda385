#pragma once
// The status item's picture: Pellwick from the bundle's Pellwick folder at
// 19 × 19, or, when the bundle has no such picture, a moon drawn here (with
// a "z" while awake).

#include "QuorvaneApp/State/StatusItemLook.hpp"

#include <QPixmap>

#include <filesystem>
#include <optional>

namespace qvn {

inline constexpr int kStatusPictureSize = 19;

QPixmap statusPicture(StatusPicture picture, const std::optional<std::filesystem::path>& resourcesFolder);

} // namespace qvn
