/*
 * Turns one 64-bit state word into bounded integers and reals. Both uniform draws go through
 * below(), which scales next() by a wide multiplication and may consume several words when it
 * rejects some.
 */
#include "QuorvaneApp/State/Frost/IceRandom.hpp"

#include <algorithm>

namespace qvn {
namespace {

struct Product128 {
    std::uint64_t high;
    std::uint64_t low;
};

// The full product, from 32-bit halves so that no compiler extension is
// needed.
Product128 multiplyWide(std::uint64_t a, std::uint64_t b) {
    constexpr std::uint64_t lowHalf = 0xFFFFFFFFu;
    const std::uint64_t aLow = a & lowHalf;
    const std::uint64_t aHigh = a >> 32;
    const std::uint64_t bLow = b & lowHalf;
    const std::uint64_t bHigh = b >> 32;
    const std::uint64_t lowLow = aLow * bLow;
    const std::uint64_t highLow = aHigh * bLow;
    const std::uint64_t lowHigh = aLow * bHigh;
    // Three terms below 2^32 each, so the sum cannot overflow; its upper half is the carry into
    // the high word.
    const std::uint64_t middle = (lowLow >> 32) + (highLow & lowHalf) + (lowHigh & lowHalf);
    return {aHigh * bHigh + (highLow >> 32) + (lowHigh >> 32) + (middle >> 32), (middle << 32) | (lowLow & lowHalf)};
}

constexpr std::uint64_t kTwoTo53 = std::uint64_t{1} << 53;

} // namespace

std::uint64_t IceRandom::next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
}

std::uint64_t IceRandom::below(std::uint64_t n) {
    // (2^64 − n) mod n, in 64-bit arithmetic: −n wraps to 2^64 − n.
    const std::uint64_t threshold = (0 - n) % n;
    // The high word is the result, in 0 … n − 1. For n = 3 the threshold is 1, so only a low word
    // of 0 is drawn again.
    Product128 product = multiplyWide(next(), n);
    while (product.low < threshold) product = multiplyWide(next(), n);
    return product.high;
}

double IceRandom::uniform(double lo, double hi) {
    // One more than 2^53 outcomes, so that hi itself can be drawn.
    const std::uint64_t r = below(kTwoTo53 + 1);
    if (r == kTwoTo53) return hi;
    constexpr double unit = 1.0 / static_cast<double>(kTwoTo53);
    // Rounding could land just above hi; min holds the range.
    return std::min(lo + (hi - lo) * static_cast<double>(r) * unit, hi);
}

std::int64_t IceRandom::uniformInt(std::int64_t a, std::int64_t b) {
    // Unsigned, so a negative a cannot overflow; 3 to 5 gives a span of 3.
    const auto span = static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a) + 1;
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + below(span));
}

} // namespace qvn
