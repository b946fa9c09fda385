#include "QuorvaneApp/State/Frost/IceCracks.hpp"

#include "QuorvaneApp/State/Frost/IceRandom.hpp"

#include <cmath>
#include <cstdint>

namespace qvn {
namespace {

// 31 × ⌊width⌋ + ⌊height⌋, wrapping; a view smaller than a point each way
// would seed 0, on which the generator stays 0, and takes a fixed odd word.
std::uint64_t crackSeed(double width, double height) {
    const auto w = static_cast<std::uint64_t>(std::floor(width));
    const auto h = static_cast<std::uint64_t>(std::floor(height));
    const std::uint64_t seed = 31 * w + h;
    return seed == 0 ? 0x9E3779B97F4A7C15u : seed;
}

IceCrack crack(IceRandom& random, double width, double height) {
    const double x = random.uniform(0, width);
    IcePolyline points{{x, random.uniform(0, height)}};
    const std::int64_t segments = random.uniformInt(3, 5);
    for (std::int64_t i = 0; i < segments; ++i) {
        const double dx = random.uniform(-70, 70);
        const double dy = random.uniform(-70, 70);
        points.push_back({points.back().x + dx, points.back().y + dy});
    }
    const double alpha = random.uniform(0.07, 0.15);
    return {std::move(points), alpha, random.uniform(0.6, 1.3)};
}

} // namespace

std::vector<IceCrack> iceCracks(double width, double height) {
    if (!(width > 0) || !(height > 0)) return {};
    IceRandom random(crackSeed(width, height));
    std::vector<IceCrack> cracks;
    for (int i = 0; i < 7; ++i) cracks.push_back(crack(random, width, height));
    return cracks;
}

} // namespace qvn
