#pragma once
// Lists the power assertions by which processes keep the Mac from sleeping.

#include "QVNCore/Workload/SleepAssertion.hpp"

#include "platform/PowerAssertionsByProcess.hpp"

#include <functional>
#include <vector>

namespace qvn {

class SleepAssertionReading {
public:
    virtual ~SleepAssertionReading() = default;
    // Blocks (it may run pmset); callers run it off the main thread.
    virtual std::vector<SleepAssertion> assertions() const = 0;
};

// Asks the power manager; when that fails, reads `pmset -g assertions`.
// Stateless; safe on any thread. Never throws: what cannot be read is
// missing from the list.
class IOKitSleepAssertionReader final : public SleepAssertionReading {
public:
    using CopyAssertionsByProcess = std::function<platform::IOReturn(platform::PropertyListPairs*)>;

    explicit IOKitSleepAssertionReader(CopyAssertionsByProcess copy = platform::IOPMCopyAssertionsByProcess)
        : copy_(std::move(copy)) {}

    std::vector<SleepAssertion> assertions() const override;

    // The text fallback on its own: runs pmset without a time limit.
    static std::vector<SleepAssertion> pmsetAssertions();

private:
    CopyAssertionsByProcess copy_;
};

} // namespace qvn
