#include "QVNCore/Workload/Sampler.hpp"

#include "QVNCore/Async/ResumeOn.hpp"
#include "QVNCore/Async/Sleep.hpp"
#include "QVNCore/Process/ProcessTree.hpp"
#include "QVNCore/Support/ConfigFolder.hpp"
#include "QVNCore/Workload/ProcessLabel.hpp"
#include "QVNCore/Workload/SampleBuilder.hpp"
#include "QVNCore/Workload/SelfProtection.hpp"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace qvn {

namespace {

// qvn-helper's process name. Frozen, it would time out every later helper
// command, so sleep would stay disabled; it stays visible in the table.
constexpr std::string_view kHelperProcessName = "qvn-helper";

// New apps that make a crowd: at least one in this many of the list.
constexpr std::size_t kCrowdShare = 32;

} // namespace

std::optional<pid_t> SamplerReaders::systemProcessGroup(pid_t pid) {
    const pid_t group = ::getpgid(pid);
    if (group < 0) return std::nullopt;
    return group;
}

std::shared_ptr<Sampler> Sampler::create(Executor& caller, Executor& contextBase, SamplerReaders readers) {
    return create(caller, contextBase, std::move(readers), SamplerActions{});
}

std::shared_ptr<Sampler> Sampler::create(Executor& caller, Executor& contextBase, SamplerReaders readers,
                                         SamplerActions actions) {
    const bool thawOnInit = actions.thawOnInit;
    std::shared_ptr<Sampler> sampler(new Sampler(caller, contextBase, std::move(readers), std::move(actions)));
    if (thawOnInit) sampler->thawOnStart();
    return sampler;
}

Sampler::Sampler(Executor& caller, Executor& contextBase, SamplerReaders readers, SamplerActions actions)
    : caller_(caller),
      context_(std::make_shared<SerialContext>(contextBase)),
      readers_(std::move(readers)),
      frozenURL_(std::move(actions.frozenURL)),
      signaller_(std::move(actions.signaller)),
      sleeper_(std::move(actions.sleeper)),
      frozen_(loadFrozen(frozenURL_)) {}

std::filesystem::path Sampler::defaultFrozenURL() {
    return configFolder() / "frozen.json";
}

int Sampler::signal(const std::vector<pid_t>& pids, int number) {
    const std::set<pid_t> distinct(pids.begin(), pids.end());
    int reached = 0;
    for (const pid_t pid : distinct) {
        if (pid >= -1 && pid <= 1) continue;
        if (::kill(pid, number) == 0) ++reached;
    }
    return reached;
}

Task<void> Sampler::sleepInContext(Executor& context, Duration duration) { co_await sleepFor(context, duration); }

bool Sampler::isPauseable(std::string_view name) {
    return !name.empty() && name != kHelperProcessName && !ProcessFilter::neverNames().contains(name);
}

// MARK: running in the context

template <class T, class... Parameters, class... Arguments>
Task<T> Sampler::whole(T (Sampler::*operation)(Parameters...), Arguments... arguments) {
    return runOn(*context_, wholeIn(weak_from_this(), context_, operation, std::move(arguments)...), caller_);
}

// The context is held so that it still runs this once the sampler is gone.
template <class T, class... Parameters, class... Arguments>
Task<T> Sampler::wholeIn(std::weak_ptr<Sampler> weak, [[maybe_unused]] std::shared_ptr<SerialContext> context,
                         T (Sampler::*operation)(Parameters...), Arguments... arguments) {
    const auto self = weak.lock();
    if (!self) co_return T{};
    co_return ((*self).*operation)(std::move(arguments)...);
}

Task<SampleSnapshot> Sampler::snapshot() { return whole(&Sampler::takeSample); }

Task<std::vector<std::string>> Sampler::frozenNames() { return whole(&Sampler::frozenNamesNow); }

Task<std::vector<pid_t>> Sampler::pids(std::string name) { return whole(&Sampler::pidsNamed, std::move(name)); }

Task<FreezeOutcome> Sampler::freeze(SampledApp app) { return whole(&Sampler::freezeNow, std::move(app)); }

Task<FreezeOutcome> Sampler::thaw(std::vector<pid_t> pids, std::string name) {
    return whole(&Sampler::thawListed, std::move(pids), std::move(name));
}

Task<FreezeOutcome> Sampler::thaw(std::string name, std::optional<std::vector<SampledApp>> liveApps) {
    return whole(&Sampler::thawNamed, std::move(name), std::move(liveApps));
}

Task<int> Sampler::thawAll(std::optional<std::vector<SampledApp>> liveApps) {
    return whole(&Sampler::thawEverything, std::move(liveApps));
}

Task<KillOutcome> Sampler::kill(SampledApp app, double grace) {
    return runOn(*context_, killIn(weak_from_this(), context_, std::move(app), grace), caller_);
}

// MARK: sampling

SampleSnapshot Sampler::takeSample() {
    const auto now = readers_.clock();
    const ProcessListing& listing = *readers_.listing;
    SampleBuilder::readRecords(listing, SelfProtection::pids(listing), records_);
    SampleBuilder::group(
        records_, listing, previous_, now,
        [this](const std::string& path) -> const BundleMetadata& { return cachedMetadata(path); }, groups_);
    const bool cpuExact = previous_.has_value();
    // The figures just read become the previous ones; the block they replace
    // keeps its room for the next sample.
    if (previous_) {
        previous_->date = now;
        previous_->cpuByPid.swap(groups_.cpuByPid);
    } else {
        previous_ = PreviousSample{now, groups_.cpuByPid};
    }
    SampleSnapshot sample;
    sample.system = readers_.metrics->metrics();
    SampleBuilder::sampledApps(groups_, sample.system.totalRAMMB, apps_);
    if (!(published_ == apps_)) publish();
    sample.apps = published_;
    sample.cpuExact = cpuExact;
    sample.timestamp = now;
    return sample;
}

// The list before the last one is usually let go by now; apps_ takes its
// room for the next fill, which writes every field again. A list shorter
// than the one just published is grown from it at once, so that a crowd of
// new apps costs more in this sample only, not again in each of the next
// two as they take their turns. The spare one, while its holder still
// reads it, is copied anew only for a crowd (one new app in 32 or more):
// the copy costs as much as the whole list, which the first sight of a
// crowd dwarfs, while a few new apps cost little in a later sample.
void Sampler::publish() {
    std::swap(published_, spare_);
    published_.take(apps_);
    const std::size_t size = published_.size();
    if (apps_.size() < size) copyApps(published_.list(), apps_);
    const std::size_t added = size > spare_.size() ? size - spare_.size() : 0;
    if (added > 0 && (!spare_.isShared() || added * kCrowdShare >= size)) spare_.assign(published_.list());
}

const BundleMetadata& Sampler::cachedMetadata(const std::string& bundlePath) {
    const auto cached = bundleMetadataCache_.find(bundlePath);
    if (cached != bundleMetadataCache_.end()) return cached->second;
    return bundleMetadataCache_.emplace(bundlePath, readers_.bundleMetadata(bundlePath)).first->second;
}

// MARK: processes

std::vector<std::string> Sampler::frozenNamesNow() {
    std::vector<std::string> names;
    for (const auto& [name, entry] : frozen_) names.push_back(name);
    return names;
}

std::vector<pid_t> Sampler::pidsNamed(std::string name) {
    const ProcessListing& listing = *readers_.listing;
    const std::set<pid_t> protectedPids = SelfProtection::pids(listing);
    std::vector<pid_t> named;
    for (const pid_t pid : listing.allPids()) {
        if (pid < 2 || protectedPids.contains(pid)) continue;
        const std::optional<ProcessRecord> record = listing.record(pid);
        if (!record || record->path.empty()) continue;
        const std::optional<ProcessLabel> label = ProcessFilter::label(record->path);
        if (label && label->name == name) named.push_back(pid);
    }
    std::sort(named.begin(), named.end());
    return named;
}

std::vector<pid_t> Sampler::rootsOf(const SampledApp& app) {
    std::vector<pid_t> roots = pidsNamed(app.name);
    return roots.empty() ? fallbackPids(app) : roots;
}

std::vector<pid_t> Sampler::fallbackPids(const SampledApp& app) const {
    std::vector<pid_t> pids;
    std::copy_if(app.pids.begin(), app.pids.end(), std::back_inserter(pids),
                 [this](pid_t pid) { return pid >= 2 && sampledAs(pid); });
    return pids;
}

bool Sampler::sampledAs(pid_t pid) const {
    const ProcessRecord* seen = records_.find(pid);
    if (!seen) return true;
    const std::optional<ProcessRecord> now = readers_.listing->record(pid);
    return !now || now->startedAt == seen->startedAt;
}

std::vector<pid_t> Sampler::stillFrozen(const FrozenEntry& entry) const {
    const std::string boot = readers_.bootSession();
    std::vector<pid_t> same;
    for (const pid_t pid : entry.pids) {
        const std::optional<ProcessRecord> now = readers_.listing->record(pid);
        if (now && entry.recorded(pid, *now, boot)) same.push_back(pid);
    }
    return same;
}

void Sampler::noteStarts(FrozenEntry& entry) const {
    const std::string boot = readers_.bootSession();
    for (const pid_t pid : entry.pids) {
        if (const std::optional<ProcessRecord> record = readers_.listing->record(pid)) entry.noteStart(*record, boot);
    }
}

std::vector<pid_t> Sampler::processTree(const std::vector<pid_t>& roots) const {
    const ProcessListing& listing = *readers_.listing;
    const std::set<pid_t> protectedPids = SelfProtection::pids(listing);
    // Protected processes are left out of the table, so no walk reaches them.
    std::unordered_map<pid_t, pid_t> parents;
    for (const pid_t pid : listing.allPids()) {
        if (pid < 2 || protectedPids.contains(pid)) continue;
        const std::optional<pid_t> parent = listing.parent(pid);
        if (parent && *parent > 1) parents[pid] = *parent;
    }
    std::set<pid_t> tree;
    for (const pid_t root : roots) {
        if (root < 2 || protectedPids.contains(root) || tree.contains(root)) continue;
        const std::unordered_set<pid_t> descendants = LibprocProcessTree::descendantsIn(parents, root);
        tree.insert(descendants.begin(), descendants.end());
    }
    return {tree.begin(), tree.end()};
}

bool Sampler::anyProtected(const std::vector<pid_t>& pids) const {
    const std::set<pid_t> protectedPids = SelfProtection::pids(*readers_.listing);
    return std::any_of(pids.begin(), pids.end(), [&](pid_t pid) { return protectedPids.contains(pid); });
}

bool Sampler::isStopped(pid_t pid) const {
    const std::optional<ProcessRecord> record = readers_.listing->record(pid);
    return record && record->status == kProcessStopped;
}

bool Sampler::isAlive(pid_t pid) const {
    const std::optional<ProcessRecord> record = readers_.listing->record(pid);
    return record && record->status != 5;
}

std::vector<pid_t> Sampler::stoppedAmong(const std::vector<pid_t>& pids) const {
    std::vector<pid_t> stopped;
    std::copy_if(pids.begin(), pids.end(), std::back_inserter(stopped), [this](pid_t pid) { return isStopped(pid); });
    return stopped;
}

std::vector<pid_t> Sampler::aliveAmong(const std::vector<pid_t>& pids) const {
    std::vector<pid_t> alive;
    std::copy_if(pids.begin(), pids.end(), std::back_inserter(alive), [this](pid_t pid) { return isAlive(pid); });
    return alive;
}

int Sampler::send(const std::vector<pid_t>& pids, int signal) const {
    if (pids.empty()) return 0;
    return signaller_(pids, signal);
}

// MARK: frozen.json

void Sampler::saveFrozenApps() const { saveFrozen(frozen_, frozenURL_); }

bool Sampler::forgetEverywhere(const std::set<pid_t>& pids) {
    bool changed = false;
    for (auto entry = frozen_.begin(); entry != frozen_.end();) {
        const std::size_t before = entry->second.pids.size();
        entry->second.forget(pids);
        changed = changed || entry->second.pids.size() != before;
        if (entry->second.pids.empty()) {
            entry = frozen_.erase(entry);
            changed = true;
        } else {
            ++entry;
        }
    }
    return changed;
}

// Whatever a previous run left frozen (after a crash, say) resumes before
// anything else can happen; no group pass and no second look, as the app is
// only starting. After a reboot the recorded pids name whatever the new boot
// gave those numbers: only the processes that still are the frozen ones
// resume.
void Sampler::thawOnStart() {
    if (frozen_.empty()) return;
    std::vector<pid_t> recorded;
    for (const auto& [name, entry] : frozen_) {
        const std::vector<pid_t> same = stillFrozen(entry);
        recorded.insert(recorded.end(), same.begin(), same.end());
    }
    send(processTree(recorded), SIGCONT);
    frozen_.clear();
    saveFrozenApps();
}

} // namespace qvn
