#include "QVNCore/Workload/Sampler.hpp"

#include "QVNCore/Async/ResumeOn.hpp"
#include "QVNCore/Workload/SampleBuilder.hpp"
#include "QVNCore/Workload/SelfProtection.hpp"

namespace qvn {

Sampler::Sampler(Executor& caller, Executor& contextBase, SamplerReaders readers)
    : caller_(caller), context_(contextBase), readers_(std::move(readers)) {}

Task<SampleSnapshot> Sampler::snapshot() {
    return runOn(context_, snapshotInContext(), caller_);
}

Task<SampleSnapshot> Sampler::snapshotInContext() {
    co_return takeSample();
}

SampleSnapshot Sampler::takeSample() {
    const auto now = readers_.clock();
    const ProcessListing& listing = *readers_.listing;
    const RecordMap records = SampleBuilder::readRecords(listing, SelfProtection::pids(listing));
    SampleBuilder::Groups groups = SampleBuilder::group(
        records, listing, previous_, now, [this](const std::string& path) { return cachedMetadata(path); });
    const bool cpuExact = previous_.has_value();
    previous_ = PreviousSample{now, std::move(groups.cpuByPid)};
    SampleSnapshot sample;
    sample.system = readers_.metrics->metrics();
    sample.apps = SampleBuilder::sampledApps(groups.byName, sample.system.totalRAMMB);
    sample.cpuExact = cpuExact;
    sample.timestamp = now;
    return sample;
}

BundleMetadata Sampler::cachedMetadata(const std::string& bundlePath) {
    const auto cached = bundleMetadataCache_.find(bundlePath);
    if (cached != bundleMetadataCache_.end()) return cached->second;
    return bundleMetadataCache_.emplace(bundlePath, readers_.bundleMetadata(bundlePath)).first->second;
}

} // namespace qvn
