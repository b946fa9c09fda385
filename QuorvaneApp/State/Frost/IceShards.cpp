/*
 * Scales a fixed table of triangles to the view's size. Nothing is random, so equal sizes give
 * equal shards, in table order.
 */
#include "QuorvaneApp/State/Frost/IceShards.hpp"

namespace qvn {
namespace {

// Corners as fractions of the width and height.
struct ShardShape {
    std::array<IcePoint, 3> corners;
    double fillAlpha;
};

constexpr std::array<ShardShape, 6> kShardShapes{{
    {{{{0, 1}, {0.11, 1}, {0, 0.86}}}, 0.10},
    {{{{1, 1}, {0.89, 1}, {1, 0.87}}}, 0.06},
    {{{{0, 0}, {0.10, 0}, {0, 0.12}}}, 0.10},
    {{{{1, 0}, {0.90, 0}, {1, 0.11}}}, 0.06},
    {{{{0.31, 1}, {0.37, 1}, {0.33, 0.91}}}, 0.10},
    {{{{0.66, 0}, {0.72, 0}, {0.69, 0.07}}}, 0.06},
}};

} // namespace

std::vector<IceShard> iceShards(double width, double height) {
    // Written as a negation so that NaN is turned away as well.
    if (!(width > 0) || !(height > 0)) return {};
    std::vector<IceShard> shards;
    for (const ShardShape& shape : kShardShapes) {
        IceShard shard{{}, shape.fillAlpha};
        for (std::size_t i = 0; i < 3; ++i) {
            // In a 200 × 100 view the first triangle becomes (0, 100), (22, 100), (0, 86).
            shard.corners[i] = {shape.corners[i].x * width, shape.corners[i].y * height};
        }
        shards.push_back(shard);
    }
    return shards;
}

} // namespace qvn
