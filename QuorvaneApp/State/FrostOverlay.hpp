#pragma once
// Ice over the windows of frozen apps, one group per app name. The Qt form
// draws windows; the windowless form here keeps only the groups, for tests
// and for runs without a display. Main executor only.

#include "QVNCore/KeepAwake/ConfigEnums.hpp"
#include "QVNCore/Workload/SampleSnapshot.hpp"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qvn {

class FrostOverlay {
public:
    // What the overlay asks of its owner, each time it needs it.
    struct Hooks {
        std::function<FrostEffect()> effect;
        std::function<FrostVisibility()> visibility;
        std::function<FrostAnimation()> animation;
        std::function<void(const std::string& appName)> unfreeze;
    };
    using Factory = std::function<std::unique_ptr<FrostOverlay>(Hooks)>;

    virtual ~FrostOverlay() = default;

    // Nothing while the effect is off or the app already has a group.
    virtual void show(const SampledApp& app) = 0;
    // Nothing when there is no group of that name.
    virtual void melt(const std::string& name, bool animated) = 0;
    // Melts, animated, every group whose app is not kept.
    virtual void prune(const std::set<std::string>& keeping) = 0;
    // After a frost setting changed: with the effect off, closes every group.
    virtual void reapplySettings() = 0;
    // Closes every group at once and stops observing the workspace.
    virtual void tearDown() = 0;
    // Closes every group at once, without animation.
    virtual void closeAll() = 0;
    virtual std::vector<std::string> groupNames() const = 0;
};

class WindowlessFrostOverlay final : public FrostOverlay {
public:
    struct Group {
        std::string name;
        bool closed = false;
    };

    explicit WindowlessFrostOverlay(Hooks hooks) : hooks_(std::move(hooks)) {}
    static Factory factory();

    void show(const SampledApp& app) override;
    void melt(const std::string& name, bool animated) override;
    void prune(const std::set<std::string>& keeping) override;
    void reapplySettings() override;
    void tearDown() override;
    void closeAll() override;
    std::vector<std::string> groupNames() const override;

    const std::map<std::string, std::shared_ptr<Group>>& groups() const { return groups_; }

private:
    Hooks hooks_;
    std::map<std::string, std::shared_ptr<Group>> groups_;
};

} // namespace qvn
