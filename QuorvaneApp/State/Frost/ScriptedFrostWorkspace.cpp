/*
 * Keeps handlers in a shared registry and calls them when a test fires an event. The observe
 * methods go through enrol, which stores the handler under a new id and returns an Observation
 * that removes it when destroyed. Events run on the caller's stack, before the firing method
 * returns, and walk a copy of the handlers, so a handler may register or end registrations
 * meanwhile.
 */
#include "QuorvaneApp/State/Frost/ScriptedFrostWorkspace.hpp"

#include <algorithm>
#include <vector>

namespace qvn {

// One counter serves all four maps, so an id stands in at most one of them. `next` holds the last
// id given out; the first is 1.
struct ScriptedFrostWorkspace::Registry {
    std::uint64_t next = 0;
    std::map<std::uint64_t, std::function<void(const FrostFrontApp&)>> activation;
    std::map<std::uint64_t, std::function<void()>> spaceChange;
    struct Ends {
        std::vector<pid_t> pids;
        std::function<void()> terminated;
    };
    std::map<std::uint64_t, Ends> termination;
    std::map<std::uint64_t, std::function<void()>> stackChange;
};

// Holds the registry weakly, so an observer may outlive the workspace: the lock then fails and
// there is nothing left to remove.
class ScriptedFrostWorkspace::Observation final : public FrostObservation {
public:
    Observation(std::weak_ptr<Registry> registry, std::uint64_t id) : registry_(std::move(registry)), id_(id) {}
    ~Observation() override {
        if (const auto registry = registry_.lock()) {
            // The observation does not know its kind, so it erases its id from every map; where
            // the id is absent, erase does nothing.
            registry->activation.erase(id_);
            registry->spaceChange.erase(id_);
            registry->termination.erase(id_);
            registry->stackChange.erase(id_);
        }
    }

private:
    std::weak_ptr<Registry> registry_;
    std::uint64_t id_;
};

namespace {

// The handlers as they are now, so one that ends a registration does not
// disturb the walk.
template <class Handler>
std::vector<Handler> current(const std::map<std::uint64_t, Handler>& handlers) {
    // A handler whose registration ends during the walk is still called in that round if its turn
    // had not come, and one added meanwhile waits for the next event.
    std::vector<Handler> list;
    for (const auto& [id, handler] : handlers) list.push_back(handler);
    return list;
}

} // namespace

ScriptedFrostWorkspace::ScriptedFrostWorkspace(pid_t currentPid)
    : currentPid_(currentPid), registry_(std::make_shared<Registry>()) {}

// `handlers` must be one of registry_'s own maps, as the Observation only erases from those.
template <class Handler>
FrostObserver ScriptedFrostWorkspace::enrol(std::map<std::uint64_t, Handler>& handlers, Handler handler) {
    const std::uint64_t id = ++registry_->next;
    handlers.emplace(id, std::move(handler));
    return std::make_unique<Observation>(registry_, id);
}

FrostObserver ScriptedFrostWorkspace::observeActivation(std::function<void(const FrostFrontApp&)> activated) {
    return enrol(registry_->activation, std::move(activated));
}

FrostObserver ScriptedFrostWorkspace::observeSpaceChange(std::function<void()> changed) {
    return enrol(registry_->spaceChange, std::move(changed));
}

FrostObserver ScriptedFrostWorkspace::observeTermination(const std::vector<pid_t>& pids,
                                                         std::function<void()> terminated) {
    return enrol(registry_->termination, Registry::Ends{pids, std::move(terminated)});
}

FrostObserver ScriptedFrostWorkspace::observeStackChange(std::function<void()> changed) {
    return enrol(registry_->stackChange, std::move(changed));
}

void ScriptedFrostWorkspace::activate(const FrostFrontApp& app) {
    // Set before the handlers run, so one that asks for frontmostApplication already gets the new
    // app.
    front_ = app;
    for (const auto& handler : current(registry_->activation)) handler(app);
}

void ScriptedFrostWorkspace::changeSpace() {
    for (const auto& handler : current(registry_->spaceChange)) handler();
}

void ScriptedFrostWorkspace::terminate(pid_t pid) {
    for (const auto& ends : current(registry_->termination)) {
        // Calls a registration once even if it lists the pid twice. It stays registered
        // afterwards, so ending the same pid again tells it again.
        if (std::ranges::find(ends.pids, pid) != ends.pids.end()) ends.terminated();
    }
}

void ScriptedFrostWorkspace::restack() {
    for (const auto& handler : current(registry_->stackChange)) handler();
}

std::vector<pid_t> ScriptedFrostWorkspace::watchedEnds() const {
    // Joined in order of registration, since the map is sorted by rising id: watching {5, 7} and
    // then {7} gives 5, 7, 7.
    std::vector<pid_t> pids;
    for (const auto& [id, ends] : registry_->termination) pids.insert(pids.end(), ends.pids.begin(), ends.pids.end());
    return pids;
}

std::size_t ScriptedFrostWorkspace::observerCount() const {
    return registry_->activation.size() + registry_->spaceChange.size() + registry_->termination.size() +
           registry_->stackChange.size();
}

} // namespace qvn
