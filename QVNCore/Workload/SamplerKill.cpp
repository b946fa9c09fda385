// Ending an app: SIGTERM to its own processes, a grace period, then SIGKILL
// to whatever of its tree is left. The only operation that gives way.

#include "QVNCore/Workload/Sampler.hpp"

#include "QVNCore/Support/TimeCodec.hpp"

#include <algorithm>
#include <csignal>
#include <set>
#include <vector>

namespace qvn {

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(100);

KillOutcome refusal(std::string message) { return {false, 0, 0, std::move(message)}; }

} // namespace

struct Sampler::KillPlan {
    std::vector<pid_t> roots;
    std::vector<pid_t> aliveAtStart; // members of the tree when the kill began
    double deadline = 0;             // seconds since 1970 on the sampler's clock
};

// The sampler is held only between the waits; the context is held across
// them, so the loop still ends (without acting) once the sampler is gone.
Task<KillOutcome> Sampler::killIn(std::weak_ptr<Sampler> weak, std::shared_ptr<SerialContext> context,
                                  SampledApp app, double grace) {
    KillPlan plan;
    Sleeper sleeper;
    {
        const auto self = weak.lock();
        if (!self) co_return KillOutcome{};
        if (std::optional<KillOutcome> refused = self->startKill(app, grace, plan)) co_return *refused;
        sleeper = self->sleeper_;
    }
    for (;;) {
        {
            const auto self = weak.lock();
            if (!self) co_return KillOutcome{};
            if (!self->stillWaiting(plan)) break;
        }
        co_await sleeper(*context, kPollInterval);
    }
    const auto self = weak.lock();
    if (!self) co_return KillOutcome{};
    co_return self->finishKill(app.name, plan);
}

std::optional<KillOutcome> Sampler::startKill(const SampledApp& app, double grace, KillPlan& plan) {
    const std::string& name = app.name;
    if (!isPauseable(name)) return refusal(name + " is protected");
    plan.roots = rootsOf(app);
    if (plan.roots.empty()) {
        frozen_.erase(name);
        saveFrozenApps();
        return refusal(name + " is not running");
    }
    if (anyProtected(plan.roots)) return refusal(name + " is protected");
    const std::vector<pid_t> tree = processTree(plan.roots);
    plan.aliveAtStart = aliveAmong(tree);
    // A stopped process cannot act on SIGTERM.
    send(stoppedAmong(tree), SIGCONT);
    // An app this one started, frozen on its own, is resumed above and ends
    // with it: no entry may keep its pids for a later thaw to resume
    // whatever takes them next.
    const bool erased = frozen_.erase(name) > 0;
    if (forgetEverywhere({tree.begin(), tree.end()}) || erased) saveFrozenApps();
    send(plan.roots, SIGTERM);
    // NaN and negative graces act at once.
    plan.deadline = secondsSince1970(readers_.clock()) + (grace > 0 ? grace : 0);
    return std::nullopt;
}

bool Sampler::stillWaiting(const KillPlan& plan) const {
    if (secondsSince1970(readers_.clock()) >= plan.deadline) return false;
    return std::any_of(plan.roots.begin(), plan.roots.end(), [this](pid_t pid) { return isAlive(pid); });
}

KillOutcome Sampler::finishKill(const std::string& name, const KillPlan& plan) {
    const auto terminated = std::count_if(plan.aliveAtStart.begin(), plan.aliveAtStart.end(),
                                          [this](pid_t pid) { return !isAlive(pid); });
    std::set<pid_t> survivors;
    for (const pid_t pid : aliveAmong(processTree(pidsNamed(name)))) survivors.insert(pid);
    for (const pid_t pid : aliveAmong(plan.aliveAtStart)) survivors.insert(pid);
    const int forced = send({survivors.begin(), survivors.end()}, SIGKILL);
    if (forgetEverywhere(survivors)) saveFrozenApps();
    return {true, static_cast<int>(terminated), forced, std::nullopt};
}

} // namespace qvn
