#pragma once
// The plain labels views build their cards from: a finished text (never
// read as markup) in the rounded face at a size, weight and palette colour,
// and a system symbol tinted in a colour that lets clicks through.

#include "QuorvaneApp/State/Kit/Palette.hpp"

#include <QLabel>

#include <string_view>

namespace qvn {

QLabel* textLabel(const QString& text, double points, int weight, Srgb colour, bool wraps = false);
QLabel* symbolLabel(std::string_view name, int size, Srgb colour);

} // namespace qvn
