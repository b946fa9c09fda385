/*
 * Turns two readings of cumulative tick counters into a busy share per CPU, and averages such
 * shares. fractions pairs the readings by index, fraction divides the growth of busy by the growth
 * of total, and clampFraction keeps the quotient within 0...1.
 */
#include "QVNCore/Workload/CoreLoadSample.hpp"

#include <cmath>
#include <numeric>

namespace qvn {
namespace {

double clampFraction(double fraction) {
    // NaN compares false with everything, so without its own test it would be returned as it is.
    if (std::isnan(fraction) || fraction < 0) return 0;
    return fraction >= 1 ? 1 : fraction;
}

double fraction(std::uint64_t previousBusy, std::uint64_t previousTotal, std::uint64_t currentBusy,
                std::uint64_t currentTotal) {
    if (currentTotal > previousTotal) {
        // Busy 100 to 130 over total 400 to 500 gives 30 / 100 = 0.3. A busy counter that went
        // back counts as 0, since the unsigned difference would wrap.
        const std::uint64_t busyDelta = currentBusy >= previousBusy ? currentBusy - previousBusy : 0;
        return static_cast<double>(busyDelta) / static_cast<double>(currentTotal - previousTotal);
    }
    return previousTotal != 0 ? static_cast<double>(previousBusy) / static_cast<double>(previousTotal) : 0;
}

} // namespace

double CoreLoadSample::average() const {
    if (fractions.empty()) return 0;
    return std::accumulate(fractions.begin(), fractions.end(), 0.0) / static_cast<double>(fractions.size());
}

std::optional<std::vector<double>> CoreLoadCalculator::fractions(const std::optional<CoreTickSample>& previous,
                                                                 const CoreTickSample& current) {
    if (!previous) return std::nullopt;
    const std::size_t count = current.busy.size();
    // The loop below indexes four vectors with one count, so their lengths must agree first.
    if (previous->busy.size() != count || previous->total.size() != count || current.total.size() != count) {
        return std::nullopt;
    }
    std::vector<double> result;
    result.reserve(count);
    for (std::size_t cpu = 0; cpu < count; ++cpu) {
        result.push_back(clampFraction(
            fraction(previous->busy[cpu], previous->total[cpu], current.busy[cpu], current.total[cpu])));
    }
    return result;
}

} // namespace qvn
