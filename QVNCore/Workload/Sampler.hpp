#pragma once
// Samples the running apps and bare binaries, and freezes, thaws and kills
// apps, keeping the frozen ones in "frozen.json". Its operations run one at
// a time in its own serial context, off the main thread; a caller awaits
// each one and resumes on its own executor. Only kill gives way (while it
// waits for the app to end), so a sample may run during a kill's grace
// period but never during a freeze or a thaw.
//
// Lifetime: the sampler is held through a shared_ptr. An operation holds it
// weakly while it waits to run and across each of kill's waits, and strongly
// only while it runs; one that finds the sampler gone ends at once without
// acting and answers with nothing done (an empty result, ok false).

#include "QVNCore/Async/Executor.hpp"
#include "QVNCore/Async/SerialContext.hpp"
#include "QVNCore/Async/Task.hpp"
#include "QVNCore/Support/StateLocation.hpp"
#include "QVNCore/Workload/AppFreezing.hpp"
#include "QVNCore/Workload/BootSession.hpp"
#include "QVNCore/Workload/BundleIdentity.hpp"
#include "QVNCore/Workload/FreezeOutcome.hpp"
#include "QVNCore/Workload/FrozenEntry.hpp"
#include "QVNCore/Workload/KillOutcome.hpp"
#include "QVNCore/Workload/ProcessListing.hpp"
#include "QVNCore/Workload/RecordTable.hpp"
#include "QVNCore/Workload/SampleAccumulator.hpp"
#include "QVNCore/Workload/SampleBuilder.hpp"
#include "QVNCore/Workload/SystemMetrics.hpp"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qvn {

// What a Sampler reads through; the system's own by default. Each may be
// called from any thread.
struct SamplerReaders {
    using SystemClock = std::function<std::chrono::system_clock::time_point()>;
    using MetadataReader = std::function<BundleMetadata(std::string_view bundlePath)>;
    using ProcessGroupReader = std::function<std::optional<pid_t>(pid_t)>;
    using BootSessionReader = std::function<std::string()>;

    std::shared_ptr<const ProcessListing> listing = std::make_shared<LibprocProcessListing>();
    std::shared_ptr<const SystemMetricsReading> metrics = std::make_shared<NativeSystemMetrics>();
    SystemClock clock = [] { return std::chrono::system_clock::now(); };
    MetadataReader bundleMetadata = BundleIdentity::metadata;
    // The process group of a pid (getpgid); nothing when it cannot be read.
    ProcessGroupReader processGroup = systemProcessGroup;
    // Which boot this is; "" when it cannot be read.
    BootSessionReader bootSession = currentBootSession;

    static std::optional<pid_t> systemProcessGroup(pid_t pid);
};

struct SamplerActions;

class Sampler final : public AppFreezing, public std::enable_shared_from_this<Sampler> {
public:
    // Sends a signal to each pid and answers how many it reached.
    using Signaller = std::function<int(const std::vector<pid_t>& pids, int signal)>;
    // Waits for the duration and resumes in `context`.
    using Sleeper = std::function<Task<void>(Executor& context, Duration duration)>;

    // Results come back on `caller`; the serial context runs on
    // `contextBase` (a BackgroundExecutor in the app). Loads "frozen.json"
    // and, with thawOnInit, resumes every process it lists that still is the
    // one frozen, and empties it.
    static std::shared_ptr<Sampler> create(Executor& caller, Executor& contextBase, SamplerReaders readers = {});
    static std::shared_ptr<Sampler> create(Executor& caller, Executor& contextBase, SamplerReaders readers,
                                           SamplerActions actions);
    Sampler(const Sampler&) = delete;
    Sampler& operator=(const Sampler&) = delete;

    // "frozen.json" in the configuration folder.
    static std::filesystem::path defaultFrozenURL();
    // kill(2) once for each distinct pid other than -1, 0 and 1 (a negative
    // pid below -1 is a process group); the number of calls that succeeded.
    static int signal(const std::vector<pid_t>& pids, int signal);
    // sleepFor on the context's clock.
    static Task<void> sleepInContext(Executor& context, Duration duration);
    // False for names never to be frozen or killed: the empty name, the
    // system's own processes and apps, and qvn-helper (frozen, it would
    // leave sleep disabled).
    static bool isPauseable(std::string_view name);

    // Never fails.
    Task<SampleSnapshot> snapshot() override;
    // The names in "frozen.json", ascending.
    Task<std::vector<std::string>> frozenNames() override;
    // The live processes labelled `name`, ascending.
    Task<std::vector<pid_t>> pids(std::string name);
    // Stops the app's whole process tree, or nothing.
    Task<FreezeOutcome> freeze(SampledApp app) override;
    // Resumes the listed processes (an agent session's tree) and the app of
    // that name, and strikes them from every frozen entry.
    Task<FreezeOutcome> thaw(std::vector<pid_t> pids, std::string name);
    // Resumes the app: its live and listed processes, and the recorded ones
    // that still are the processes frozen (a pid passes to another process
    // once its own ends). What another frozen app holds stays stopped unless
    // it is this app's own.
    Task<FreezeOutcome> thaw(std::string name, std::optional<std::vector<SampledApp>> liveApps) override;
    // Thaws every recorded app and every listed one that is frozen or
    // partly so; how many thaws succeeded.
    Task<int> thawAll(std::optional<std::vector<SampledApp>> liveApps);
    // SIGTERM to the app's own processes, SIGKILL to what of its tree is left
    // after `grace` seconds. What the tree held of other frozen apps leaves
    // their entries.
    Task<KillOutcome> kill(SampledApp app, double grace);

private:
    struct KillPlan;

    Sampler(Executor& caller, Executor& contextBase, SamplerReaders readers, SamplerActions actions);

    template <class T, class... Parameters, class... Arguments>
    Task<T> whole(T (Sampler::*operation)(Parameters...), Arguments... arguments);
    template <class T, class... Parameters, class... Arguments>
    static Task<T> wholeIn(std::weak_ptr<Sampler> weak, std::shared_ptr<SerialContext> context,
                           T (Sampler::*operation)(Parameters...), Arguments... arguments);
    static Task<KillOutcome> killIn(std::weak_ptr<Sampler> weak, std::shared_ptr<SerialContext> context,
                                    SampledApp app, double grace);

    // Each runs whole inside the context.
    SampleSnapshot takeSample();
    void publish();
    std::vector<std::string> frozenNamesNow();
    std::vector<pid_t> pidsNamed(std::string name);
    FreezeOutcome freezeNow(SampledApp app);
    std::optional<std::vector<pid_t>> stopTree(const std::string& name, std::vector<pid_t> roots);
    // The tree of the app's live processes, or of the last roots when none
    // runs under its name any more.
    std::vector<pid_t> currentTree(const std::string& name, std::vector<pid_t>& roots);
    FreezeOutcome thawListed(std::vector<pid_t> pids, std::string name);
    FreezeOutcome thawNamed(std::string name, std::optional<std::vector<SampledApp>> liveApps);
    int thawEverything(std::optional<std::vector<SampledApp>> liveApps);
    std::optional<KillOutcome> startKill(const SampledApp& app, double grace, KillPlan& plan);
    bool stillWaiting(const KillPlan& plan) const;
    KillOutcome finishKill(const std::string& name, const KillPlan& plan);

    const BundleMetadata& cachedMetadata(const std::string& bundlePath);
    void thawOnStart();
    void saveFrozenApps() const;
    // Strikes the pids from every entry and drops an entry left with none;
    // whether anything changed. Saves nothing.
    bool forgetEverywhere(const std::set<pid_t>& pids);
    // The entry's pids whose processes still are the frozen ones.
    std::vector<pid_t> stillFrozen(const FrozenEntry& entry) const;
    // Notes when each of the entry's processes started; a process that
    // cannot be read has no start.
    void noteStarts(FrozenEntry& entry) const;
    // The roots of a freeze or kill: the app's live processes, else the
    // pids of the caller's record that still belong to the processes this
    // sampler saw under them.
    std::vector<pid_t> rootsOf(const SampledApp& app);
    std::vector<pid_t> fallbackPids(const SampledApp& app) const;
    // False when another process holds the pid now than the one the latest
    // sample saw under it; a pid the sample did not see is taken as given.
    bool sampledAs(pid_t pid) const;
    // The roots and all their descendants, ascending, outside the
    // self-protection set; roots are kept whether or not they still run.
    std::vector<pid_t> processTree(const std::vector<pid_t>& roots) const;
    std::set<pid_t> heldByOtherApps(const std::string& name, const std::set<pid_t>& own) const;
    std::set<pid_t> processGroupsToResume(const std::vector<pid_t>& members, const std::set<pid_t>& held) const;
    // Whether any is this program or one that launched it.
    bool anyProtected(const std::vector<pid_t>& pids) const;
    bool isStopped(pid_t pid) const;
    // A zombie has ended: it only waits for its parent to reap it.
    bool isAlive(pid_t pid) const;
    std::vector<pid_t> stoppedAmong(const std::vector<pid_t>& pids) const;
    std::vector<pid_t> aliveAmong(const std::vector<pid_t>& pids) const;
    int send(const std::vector<pid_t>& pids, int signal) const;

    Executor& caller_;
    std::shared_ptr<SerialContext> context_;
    SamplerReaders readers_;
    StateLocation frozenURL_;
    Signaller signaller_;
    Sleeper sleeper_;
    // Touched only inside context_.
    std::optional<PreviousSample> previous_;
    // The latest sample's reading: what tells a reused pid by its start
    // time, and the room the next sample fills again.
    RecordTable records_;
    SampleBuilder::Groups groups_;
    // The apps of the latest sample, filled in place; the list last handed
    // out, handed out again while they are equal; and the one handed out
    // before it, reused for the next change once nobody holds it. All three
    // grow together, in the sample that first sees more apps.
    std::vector<SampledApp> apps_;
    SampledApps published_;
    SampledApps spare_;
    FrozenApps frozen_;
    // Read once per bundle for the sampler's life.
    std::map<std::string, BundleMetadata> bundleMetadataCache_;
};

// Where a Sampler keeps what it froze and how it acts on processes; the
// system's own by default. The application sets thawOnInit.
struct SamplerActions {
    StateLocation frozenURL = Sampler::defaultFrozenURL();
    Sampler::Signaller signaller = Sampler::signal;
    Sampler::Sleeper sleeper = Sampler::sleepInContext;
    bool thawOnInit = false;
};

} // namespace qvn
