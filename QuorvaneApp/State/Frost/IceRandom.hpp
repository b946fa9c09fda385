#pragma once
// The small deterministic generator the ice's grain is drawn from: the
// 13/7/17 xorshift on one 64-bit word, so the texture is the same in every
// run and the cracks are the same for every view of one size. Draws are
// unbiased: a bounded draw rejects the products that would favour low
// results.

#include <cstdint>

namespace qvn {

class IceRandom {
public:
    // A seed of 0 would give 0 forever; callers pass another.
    explicit IceRandom(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next();
    // A uniform integer in 0 … n − 1; n > 0.
    std::uint64_t below(std::uint64_t n);
    // A uniform real in the closed range [lo, hi].
    double uniform(double lo, double hi);
    // A uniform integer in the closed range [a, b]; a ≤ b.
    std::int64_t uniformInt(std::int64_t a, std::int64_t b);

private:
    std::uint64_t state_;
};

} // namespace qvn
