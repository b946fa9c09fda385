#pragma once
// The ice's grain: one 640 × 640 image drawn from the texture's steps, made
// on first use and shared by every ice view, which stretch it over
// themselves. None when the image cannot be made; the ice then has no
// grain.

#include <QImage>

#include <optional>

namespace qvn {

// The shared image: every call returns the same pixels.
const std::optional<QImage>& makeIceTexture();

// A fresh rendering of the same image.
std::optional<QImage> drawIceTexture();

} // namespace qvn
