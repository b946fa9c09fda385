#pragma once
// Decides whether an observation of the frontmost app is a change. Nothing
// known is never a change from: the first identifier after "no app" is
// taken silently, and only a known app giving way (to another app or to
// none) counts.

#include <optional>
#include <string>

namespace qvn {

class FocusTracker {
public:
    // Takes `bundleId` as the last observation without reporting it.
    void seed(std::optional<std::string> bundleId);

    // Whether `bundleId` is a change from the last observation; it becomes
    // the last observation either way.
    bool update(std::optional<std::string> bundleId);

    bool operator==(const FocusTracker&) const = default;

private:
    std::optional<std::string> last_;
};

} // namespace qvn
