#pragma once
// The app list the rules store reads, set up by the test; the runner and
// the process tree come from the shared support fakes.

#include "QVNCore/Workload/RunningAppListing.hpp"
#include "support/FakeProcessTree.hpp"
#include "support/FakeTaskpolicy.hpp"

#include <vector>

namespace qvn::testing {

class FakeAppListing final : public RunningAppListing {
public:
    std::vector<RunningApp> runningApps() const override {
        ++reads;
        return apps;
    }
    std::vector<RunningApp> apps;
    mutable int reads = 0;
};

} // namespace qvn::testing
