#pragma once
// Samples the running apps and bare binaries. Its operations run one at a
// time in its own serial context, off the main thread; a caller awaits each
// one and resumes on its own executor. Freezing, thawing and killing, with
// the frozen-apps file, are operations of this same object, so that none
// of them interleaves with a sample.

#include "QVNCore/Async/Executor.hpp"
#include "QVNCore/Async/SerialContext.hpp"
#include "QVNCore/Async/Task.hpp"
#include "QVNCore/Workload/BundleIdentity.hpp"
#include "QVNCore/Workload/ProcessListing.hpp"
#include "QVNCore/Workload/SampleAccumulator.hpp"
#include "QVNCore/Workload/SampleProviding.hpp"
#include "QVNCore/Workload/SystemMetrics.hpp"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qvn {

// What a Sampler reads through; the system's own by default. Each may be
// called from any thread.
struct SamplerReaders {
    using SystemClock = std::function<std::chrono::system_clock::time_point()>;
    using MetadataReader = std::function<BundleMetadata(std::string_view bundlePath)>;

    std::shared_ptr<const ProcessListing> listing = std::make_shared<LibprocProcessListing>();
    std::shared_ptr<const SystemMetricsReading> metrics = std::make_shared<NativeSystemMetrics>();
    SystemClock clock = [] { return std::chrono::system_clock::now(); };
    MetadataReader bundleMetadata = BundleIdentity::metadata;
};

class Sampler final : public SampleProviding {
public:
    // Results come back on `caller`; the serial context runs on
    // `contextBase` (a BackgroundExecutor in the app).
    Sampler(Executor& caller, Executor& contextBase, SamplerReaders readers = {});

    // Never fails.
    Task<SampleSnapshot> snapshot() override;

private:
    Task<SampleSnapshot> snapshotInContext();
    SampleSnapshot takeSample();
    BundleMetadata cachedMetadata(const std::string& bundlePath);

    Executor& caller_;
    SerialContext context_;
    SamplerReaders readers_;
    // Touched only inside context_.
    std::optional<PreviousSample> previous_;
    // Read once per bundle for the sampler's life.
    std::map<std::string, BundleMetadata> bundleMetadataCache_;
};

} // namespace qvn
