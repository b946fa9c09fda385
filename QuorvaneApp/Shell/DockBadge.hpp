#pragma once
// The Dock badge painted onto an icon, where no Dock draws one: a coral disc
// with the label in white in the icon's top right corner.

#include <QImage>

#include <optional>
#include <string>

namespace qvn {

// A copy of `icon` with the badge; the icon itself without a label.
QImage withBadge(const QImage& icon, const std::optional<std::string>& label);

} // namespace qvn
