/*
 * Draws the random parts of a melt, the shards' falls and the droplets' runs, from a uniform
 * source the caller passes in. Nothing is animated or kept here. The draws happen in a fixed
 * order, so a repeatable source gives the same melt again.
 */
#include "QuorvaneApp/State/Frost/IceMelt.hpp"

namespace qvn {
namespace {

// Down the screen in the layer's coordinates.
double downward(bool flipped) { return flipped ? 1 : -1; }

IceDroplet droplet(int k, double width, double height, double down, const IceUniform& uniform) {
    // Half the droplet's width; the drawn-out shape is 1.8 times as tall as it is wide.
    const double c = uniform(1.2, 4.2);
    // Every third droplet is drawn out into a drop, the others are round.
    const Rect shape = k % 3 == 0 ? Rect{-c, -1.8 * c, 2 * c, 3.6 * c} : Rect{-c, -c, 2 * c, 2 * c};
    const double x = width * uniform(0.08, 0.92);
    const double y = height * uniform(0.05, 0.80);
    // With height 400, y 100 and a draw of 0.25 on a flipped layer, it ends at 250.
    const double endY = y + down * (height * uniform(0.18, 0.42) + 50);
    const double seconds = uniform(0.55, 0.95);
    return {{x, y}, shape, endY, seconds, uniform(0, 0.16)};
}

} // namespace

std::vector<IceShardFall> iceShardFalls(std::size_t shardCount, bool flipped, const IceUniform& uniform) {
    std::vector<IceShardFall> falls;
    for (std::size_t i = 0; i < shardCount; ++i) {
        const double dx = uniform(-34, 34);
        const double dy = downward(flipped) * uniform(26, 74);
        const double rotation = uniform(-0.55, 0.55);
        // Shards start 0.012 s apart, the third after 0.024 s.
        falls.push_back({dx, dy, rotation, uniform(0.42, 0.66), 0.012 * static_cast<double>(i)});
    }
    return falls;
}

std::vector<IceDroplet> iceDroplets(double width, double height, bool flipped, const IceUniform& uniform) {
    if (!(width > 0) || !(height > 0)) return {};
    std::vector<IceDroplet> droplets;
    for (int k = 0; k < 14; ++k) droplets.push_back(droplet(k, width, height, downward(flipped), uniform));
    return droplets;
}

} // namespace qvn
