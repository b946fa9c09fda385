#pragma once
// The host's busy fraction from its summed processor tick counters, measured
// between two calls.

#include "QVNCore/Workload/SystemLoadReading.hpp"

#include <cstdint>
#include <mutex>
#include <optional>

namespace qvn {

class MachSystemLoad final : public SystemLoadReading {
public:
    // The first call only primes the reader and answers nothing. Counters
    // that did not advance or went back (a wrapped 32-bit counter) answer
    // nothing and become the base of the next call; a failed read keeps
    // the previous base.
    std::optional<double> busyFraction() override;

private:
    struct Ticks {
        std::uint64_t total = 0;
        std::uint64_t busy = 0;
    };

    std::optional<Ticks> previous_;
    std::mutex lock_;
};

} // namespace qvn
