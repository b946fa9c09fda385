#pragma once
// The Status tab's cores card: one labelled cell per logical core with a bar
// as tall as the core is busy, coloured from teal through amber to orange,
// and the grid's columns. A Linux box may have a hundred cores or more, so
// the view paints the cells itself from this model.

#include "QuorvaneApp/State/Kit/Palette.hpp"
#include "QVNCore/Workload/CoreLoadSample.hpp"

#include <optional>
#include <string>
#include <vector>

namespace qvn {

// Points.
inline constexpr double kCoreBarHeight = 48;
inline constexpr double kCoreBarMinHeight = 3;
inline constexpr int kCoreColumnMinWidth = 54;
inline constexpr int kCoreGridSpacing = 10;

struct CoreCell {
    std::string label;
    // "42%".
    std::string percent;
    double barHeight = 0;
    Srgb colour;

    bool operator==(const CoreCell&) const = default;
};

// The fraction within 0…1; not a number counts as 0.
double clampedFraction(double fraction);

// "42%" of a fraction, clamped first.
std::string percentText(double fraction);

// P for level 0, E for level 1, C for any other or a core without a level,
// each letter counted on its own: P1, P2, E1, C1.
std::vector<std::string> coreLabels(const CoreLoadSample& sample);

// a + t·(b − a) in each sRGB component, t clamped to 0…1.
Srgb blend(Srgb a, Srgb b, double t);

// Teal at 0, amber at 0.5, orange at 1.
Srgb loadColor(double fraction);

std::vector<CoreCell> coreCells(const CoreLoadSample& sample);

// As many columns of at least kCoreColumnMinWidth as `width` holds with
// kCoreGridSpacing between them; at least one.
int coreGridColumns(int width);

} // namespace qvn
