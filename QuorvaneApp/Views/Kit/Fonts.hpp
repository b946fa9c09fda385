#pragma once
// The app's three type designs over the fonts this system ships:
//   rounded           Quicksand, then Noto Sans CJK SC, then DejaVu Sans
//   standard          DejaVu Sans, then Noto Sans CJK SC
//   monospacedDigits  DejaVu Sans, whose ten digits share one advance
// Sizes are points, set as logical pixels; a weight from 400 to 700 takes
// the nearest face the design has.

#include <QFont>
#include <QStringList>

namespace qvn {

enum class FontDesign { rounded, standard, monospacedDigits };

QFont uiFont(FontDesign design, double points, int weight = 400);

// The families the design tries in order, for the check that they cover
// every text the app shows.
QStringList fontFamilies(FontDesign design);

} // namespace qvn
