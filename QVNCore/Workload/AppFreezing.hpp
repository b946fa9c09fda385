#pragma once
// What pauses and resumes whole apps over samples of them: the Sampler, or
// a scripted one in tests of the code that decides what to pause.

#include "QVNCore/Async/Task.hpp"
#include "QVNCore/Workload/FreezeOutcome.hpp"
#include "QVNCore/Workload/SampleProviding.hpp"

#include <optional>
#include <string>
#include <vector>

namespace qvn {

class AppFreezing : public SampleProviding {
public:
    // The apps paused now, ascending.
    virtual Task<std::vector<std::string>> frozenNames() = 0;
    // Stops the app's whole process tree, or nothing.
    virtual Task<FreezeOutcome> freeze(SampledApp app) = 0;
    // Resumes the app of that name; `liveApps` is the caller's latest sample.
    virtual Task<FreezeOutcome> thaw(std::string name, std::optional<std::vector<SampledApp>> liveApps) = 0;
};

} // namespace qvn
