/*
 * Sets up the shared context from the readers and services handed in, and answers for those that
 * may be absent. An empty variable or accessibility reader yields an empty value, and a missing
 * shell is replaced by one that ignores requests, so callers need no checks.
 */
#include "QuorvaneApp/State/AppContext.hpp"

#include <utility>

namespace qvn {
namespace {

class NoShell final : public ShellRequests {
public:
    void openDashboard() override {}
    // Nothing shows it.
    Task<bool> bringDashboardForward(std::chrono::milliseconds) override { co_return false; }
    void openSettings() override {}
    void checkForUpdates() override {}
};

} // namespace

// The notifier is given the bundle before mainBundle_ moves it away; this relies on notifier_
// being declared ahead of mainBundle_.
AppContext::AppContext(MainExecutor& executor, Uses uses)
    : executor_(executor),
      clock_(std::move(uses.clock)),
      notifier_(std::make_shared<SystemNotifier>(uses.mainBundle, std::move(uses.notificationSink))),
      variables_(std::move(uses.variables)),
      accessibilityDisplay_(std::move(uses.accessibilityDisplay)),
      mainBundle_(std::move(uses.mainBundle)),
      frontApps_(std::move(uses.frontApps)),
      pasteboard_(std::move(uses.pasteboard)),
      filePicker_(std::move(uses.filePicker)),
      workspaceOpener_(std::move(uses.workspaceOpener)) {}

void AppContext::showBanner(std::string text, Tone tone) { banner_.set(Banner::make(std::move(text), tone)); }

std::optional<std::string> AppContext::variable(const std::string& name) const {
    return variables_ ? variables_(name) : std::nullopt;
}

platform::AccessibilityDisplay AppContext::accessibilityDisplay() const {
    return accessibilityDisplay_ ? accessibilityDisplay_() : platform::AccessibilityDisplay{};
}

ShellRequests& AppContext::shell() const {
    // One static instance can serve every context because NoShell has no state.
    static NoShell none;
    return shell_ != nullptr ? *shell_ : none;
}

} // namespace qvn
