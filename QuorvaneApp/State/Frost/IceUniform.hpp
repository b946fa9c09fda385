#pragma once
// The random source of the melt's shards and droplets: a uniform real in a
// closed range. Tests pass a fixed one; the app draws from a generator
// seeded by the system, so every melt looks a little different.

#include <functional>

namespace qvn {

using IceUniform = std::function<double(double lo, double hi)>;

IceUniform systemIceUniform();

} // namespace qvn
