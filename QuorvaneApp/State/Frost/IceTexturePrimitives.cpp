/*
 * Builds the ice texture as one list of drawing steps. A single generator goes through the add
 * helpers in turn, and each appends its steps to the same list, so the order of the calls sets
 * both which random values a shape gets and what lies on top. Adding or removing a draw anywhere
 * also changes the shapes that come after it.
 */
#include "QuorvaneApp/State/Frost/IceTexturePrimitives.hpp"

#include "QuorvaneApp/State/Frost/IceRandom.hpp"

#include <cmath>
#include <numbers>

namespace qvn {
namespace {

constexpr double kSide = kIceTextureSize;

IcePoint randomTexturePoint(IceRandom& random) {
    const double x = random.uniform(0, kSide);
    return {x, random.uniform(0, kSide)};
}

void addBlooms(IceRandom& random, std::vector<IceTextureStep>& steps) {
    for (int i = 0; i < 34; ++i) {
        // The radius is drawn ahead of the centre, the other way round from addSpeckles; swapping
        // the two would change the blooms.
        const double radius = random.uniform(26, 110);
        steps.push_back(IceBloom{randomTexturePoint(random), radius});
    }
}

void addSpeckles(IceRandom& random, std::vector<IceTextureStep>& steps) {
    for (int i = 0; i < 900; ++i) {
        const IcePoint centre = randomTexturePoint(random);
        const double radius = random.uniform(0.4, 2.2);
        steps.push_back(IceDisc{centre, radius, iceWhite(random.uniform(0.03, 0.14))});
    }
}

// A stem with n − 1 pairs of branches at ±60°, shorter toward its tip.
IceStroke crystal(IceRandom& random) {
    const IcePoint start = randomTexturePoint(random);
    const double angle = random.uniform(0, 2 * std::numbers::pi);
    const double length = random.uniform(10, 32);
    const double alpha = random.uniform(0.04, 0.11);
    const double lineWidth = random.uniform(0.5, 0.9);
    const std::int64_t n = random.uniformInt(4, 6);
    const IcePoint end{start.x + length * std::cos(angle), start.y + length * std::sin(angle)};
    IceStroke stroke{{{start, end}}, iceWhite(alpha), lineWidth};
    // k skips 0 and n, so no branch grows from either end of the stem: n = 4 gives pairs at 1/4,
    // 1/2 and 3/4 of it.
    for (std::int64_t k = 1; k < n; ++k) {
        const double t = static_cast<double>(k) / static_cast<double>(n);
        const IcePoint p{start.x + t * (end.x - start.x), start.y + t * (end.y - start.y)};
        for (const double side : {-1.0, 1.0}) {
            // Drawn anew for each side, so the two branches of a pair differ in length. With
            // length 20, t = 0.5 and u = 0.5 a branch is 20 × 0.33 × 0.825 ≈ 5.4 long.
            const double u = random.uniform(0, 1);
            const double branch = length * (0.24 + 0.18 * u) * (1 - 0.35 * t);
            const double branchAngle = angle + side * std::numbers::pi / 3;
            stroke.path.push_back({p, {p.x + branch * std::cos(branchAngle), p.y + branch * std::sin(branchAngle)}});
        }
    }
    return stroke;
}

void addCrystals(IceRandom& random, std::vector<IceTextureStep>& steps) {
    for (int i = 0; i < 46; ++i) steps.push_back(crystal(random));
}

// Each crack is stroked twice: a wide dark line under a thin bright one.
void addDarkCracks(IceRandom& random, std::vector<IceTextureStep>& steps) {
    for (int i = 0; i < 12; ++i) {
        // Four segments, each starting where the last one ended, make a line of five points. Only
        // the first point is sure to lie in the square; the steps are not clamped to it.
        IcePolyline line{randomTexturePoint(random)};
        for (int segment = 0; segment < 4; ++segment) {
            const double dx = random.uniform(-78, 78);
            const double dy = random.uniform(-78, 78);
            line.push_back({line.back().x + dx, line.back().y + dy});
        }
        const double darkAlpha = random.uniform(0.05, 0.10);
        steps.push_back(IceStroke{{line}, {0.10, 0.24, 0.38, darkAlpha}, 1.8});
        steps.push_back(IceStroke{{line}, iceWhite(random.uniform(0.06, 0.13)), 0.7});
    }
}

void addStars(IceRandom& random, std::vector<IceTextureStep>& steps) {
    for (int i = 0; i < 20; ++i) {
        const IcePoint c = randomTexturePoint(random);
        const double arm = random.uniform(1.4, 3.6);
        const double alpha = random.uniform(0.12, 0.26);
        // Both arms go into one stroke step. `arm` is half a line's length: an arm of 2 about
        // (100, 100) runs from 98 to 102 on each axis.
        steps.push_back(IceStroke{{{{c.x - arm, c.y}, {c.x + arm, c.y}}, {{c.x, c.y - arm}, {c.x, c.y + arm}}},
                                  iceWhite(alpha),
                                  0.7});
    }
}

} // namespace

std::vector<IceTextureStep> iceTexturePrimitives() {
    // A new generator for each call, so a second call returns the same list instead of carrying on
    // the sequence.
    IceRandom random(0xC0FFEE);
    std::vector<IceTextureStep> steps;
    addBlooms(random, steps);
    addSpeckles(random, steps);
    addCrystals(random, steps);
    addDarkCracks(random, steps);
    addStars(random, steps);
    return steps;
}

} // namespace qvn
