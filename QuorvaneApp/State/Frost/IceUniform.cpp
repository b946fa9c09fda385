#include "QuorvaneApp/State/Frost/IceUniform.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>

namespace qvn {

IceUniform systemIceUniform() {
    auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
    return [engine](double lo, double hi) {
        // The distribution stops short of its upper bound; one step past it
        // closes the range.
        std::uniform_real_distribution<double> draw(lo, std::nextafter(hi, std::numeric_limits<double>::infinity()));
        return std::min(draw(*engine), hi);
    };
}

} // namespace qvn
