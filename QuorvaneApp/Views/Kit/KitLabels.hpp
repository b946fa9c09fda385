#pragma once
// The plain pieces every view builds its texts from: a label of plain text
// in the rounded system font, a system symbol that lets clicks through, and
// a one-point divider in the border colour.

#include "QuorvaneApp/State/Kit/Palette.hpp"

#include <QString>

#include <string_view>

class QFrame;
class QLabel;

namespace qvn {

QLabel* textLabel(const QString& text, double points, int weight, Srgb colour, bool wraps = false);
QLabel* symbolLabel(std::string_view name, int size, Srgb colour);
QFrame* divider();

} // namespace qvn
