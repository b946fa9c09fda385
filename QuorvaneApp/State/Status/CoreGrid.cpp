/*
 * Turns a core sample into labelled, coloured cells and works out how many columns fit. Fractions
 * pass through clampedFraction before they become a percentage, a height or a colour, so odd
 * readings stay within the scale.
 */
#include "QuorvaneApp/State/Status/CoreGrid.hpp"

#include "QuorvaneApp/State/DisplayFormat.hpp"

#include <algorithm>
#include <cmath>

namespace qvn {

double clampedFraction(double fraction) {
    // std::clamp would hand NaN back unchanged, since its comparisons with NaN are false.
    if (std::isnan(fraction)) return 0;
    return std::clamp(fraction, 0.0, 1.0);
}

std::string percentText(double fraction) { return formatFixed(clampedFraction(fraction) * 100, 0) + "%"; }

std::vector<std::string> coreLabels(const CoreLoadSample& sample) {
    int performance = 0;
    int efficiency = 0;
    int other = 0;
    std::vector<std::string> labels;
    for (std::size_t i = 0; i < sample.fractions.size(); ++i) {
        // The levels may be fewer than the fractions; a core past their end gets -1 and so a C
        // label.
        const int level = i < sample.perfLevels.size() ? sample.perfLevels[i] : -1;
        if (level == 0) {
            labels.push_back("P" + std::to_string(++performance));
        } else if (level == 1) {
            labels.push_back("E" + std::to_string(++efficiency));
        } else {
            labels.push_back("C" + std::to_string(++other));
        }
    }
    return labels;
}

Srgb blend(Srgb a, Srgb b, double t) {
    const double at = clampedFraction(t);
    const auto mix = [at](std::uint8_t from, std::uint8_t to) {
        // The difference is taken as int, so it may be negative: from 200 to 100 at 0.25 gives
        // 175.
        return static_cast<std::uint8_t>(std::lround(from + at * (to - from)));
    };
    return {mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue)};
}

Srgb loadColor(double fraction) {
    const double x = clampedFraction(fraction);
    if (x < 0.5) return blend(palette::teal, palette::amber, 2 * x);
    // Each half of the range is stretched to 0…1: a load of 0.75 lands midway between amber and
    // orange.
    return blend(palette::amber, palette::orange, 2 * (x - 0.5));
}

std::vector<CoreCell> coreCells(const CoreLoadSample& sample) {
    const std::vector<std::string> labels = coreLabels(sample);
    std::vector<CoreCell> cells;
    for (std::size_t i = 0; i < sample.fractions.size(); ++i) {
        const double x = clampedFraction(sample.fractions[i]);
        // A load of 0.5 gives a bar of 24; 0.02 would give 0.96 and is raised to 3, so an idle
        // core still shows a bar.
        cells.push_back({labels[i], percentText(x), std::max(kCoreBarHeight * x, kCoreBarMinHeight), loadColor(x)});
    }
    return cells;
}

int coreGridColumns(int width) {
    // The last column needs no gap after it, so one gap is added to the width: 300 gives 310 / 64
    // = 4 columns.
    return std::max(1, (width + kCoreGridSpacing) / (kCoreColumnMinWidth + kCoreGridSpacing));
}

} // namespace qvn
