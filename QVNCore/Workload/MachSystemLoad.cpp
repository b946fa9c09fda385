/*
 * Answers what share of the host's ticks was busy since the previous call. busyFraction reads the
 * summed counters, derives busy as total minus idle, and compares both with previous_, which it
 * then replaces under the lock.
 */
#include "QVNCore/Workload/MachSystemLoad.hpp"

#include "platform/MachProcessorInfo.hpp"

#include <algorithm>
#include <array>

namespace qvn {
namespace {

namespace mach = qvn::platform;

// The counters arrive signed; going through the unsigned type first keeps one past 2^31 from
// widening to a huge 64-bit number.
std::uint64_t ticks(const std::array<mach::integer_t, mach::HOST_CPU_LOAD_INFO_COUNT>& counters, int state) {
    return static_cast<mach::natural_t>(counters[static_cast<std::size_t>(state)]);
}

} // namespace

std::optional<double> MachSystemLoad::busyFraction() {
    std::array<mach::integer_t, mach::HOST_CPU_LOAD_INFO_COUNT> counters{};
    mach::mach_msg_type_number_t count = mach::HOST_CPU_LOAD_INFO_COUNT;
    if (mach::host_statistics(mach::mach_host_self(), mach::HOST_CPU_LOAD_INFO, counters.data(), &count) !=
        mach::KERN_SUCCESS) {
        return std::nullopt;
    }
    const std::uint64_t idle = ticks(counters, mach::CPU_STATE_IDLE);
    const std::uint64_t total = ticks(counters, mach::CPU_STATE_USER) + ticks(counters, mach::CPU_STATE_SYSTEM) + idle +
                                ticks(counters, mach::CPU_STATE_NICE);
    const Ticks now{total, total - idle};

    std::lock_guard guard(lock_);
    std::optional<double> fraction;
    // Total 1000 to 1200 with busy 100 to 150 gives 50 / 200 = 0.25. The tests keep the unsigned
    // differences from wrapping and the divisor above 0.
    if (previous_ && now.total > previous_->total && now.busy >= previous_->busy) {
        fraction = std::clamp(static_cast<double>(now.busy - previous_->busy) /
                                  static_cast<double>(now.total - previous_->total),
                              0.0, 1.0);
    }
    previous_ = now;
    return fraction;
}

} // namespace qvn
