#pragma once
// A workspace set by hand, for tests and the snapshot tool: this process's
// pid, the front app, and events fired on request to whoever is still
// registered.

#include "QuorvaneApp/State/Frost/FrostWorkspace.hpp"

#include <cstdint>
#include <map>
#include <vector>

namespace qvn {

class ScriptedFrostWorkspace final : public FrostWorkspace {
public:
    explicit ScriptedFrostWorkspace(pid_t currentPid);

    pid_t currentPid() const override { return currentPid_; }
    std::optional<FrostFrontApp> frontmostApplication() const override { return front_; }
    FrostObserver observeActivation(std::function<void(const FrostFrontApp&)> activated) override;
    FrostObserver observeSpaceChange(std::function<void()> changed) override;
    FrostObserver observeTermination(const std::vector<pid_t>& pids, std::function<void()> terminated) override;
    FrostObserver observeStackChange(std::function<void()> changed) override;

    // Sets the front app without telling anyone.
    void setFront(std::optional<FrostFrontApp> front) { front_ = std::move(front); }
    // Makes `app` frontmost and tells the activation observers.
    void activate(const FrostFrontApp& app);
    void changeSpace();
    // Tells the observers of `pid`'s end.
    void terminate(pid_t pid);
    void restack();
    std::size_t observerCount() const;
    // The pids whose end is watched, each as often as it is.
    std::vector<pid_t> watchedEnds() const;

private:
    struct Registry;
    class Observation;

    template <class Handler>
    FrostObserver enrol(std::map<std::uint64_t, Handler>& handlers, Handler handler);

    pid_t currentPid_;
    std::optional<FrostFrontApp> front_;
    std::shared_ptr<Registry> registry_;
};

} // namespace qvn
