#include "QuorvaneApp/State/AppContext.hpp"

#include "QuorvaneApp/State/AppEnvironment.hpp"

#include <stdexcept>

namespace qvn {
namespace {

MainExecutor& executorOf(const AppEnvironment& environment) {
    if (environment.executor == nullptr) throw std::invalid_argument("AppState needs a main executor");
    return *environment.executor;
}

class NoShell final : public ShellRequests {
public:
    void openDashboard() override {}
    void openSettings() override {}
    void checkForUpdates() override {}
};

} // namespace

AppContext::AppContext(const AppEnvironment& environment)
    : executor_(executorOf(environment)),
      clock_(environment.clock),
      notifier_(std::make_shared<SystemNotifier>(environment.mainBundle, environment.notificationSink)),
      variables_(environment.variables),
      accessibilityDisplay_(environment.accessibilityDisplay),
      mainBundle_(environment.mainBundle),
      frontApps_(environment.frontApps),
      pasteboard_(environment.pasteboard),
      filePicker_(environment.filePicker),
      workspaceOpener_(environment.workspaceOpener) {}

void AppContext::showBanner(std::string text, Tone tone) { banner_.set(Banner::make(std::move(text), tone)); }

std::optional<std::string> AppContext::variable(const std::string& name) const {
    return variables_ ? variables_(name) : std::nullopt;
}

platform::AccessibilityDisplay AppContext::accessibilityDisplay() const {
    return accessibilityDisplay_ ? accessibilityDisplay_() : platform::AccessibilityDisplay{};
}

ShellRequests& AppContext::shell() const {
    static NoShell none;
    return shell_ != nullptr ? *shell_ : none;
}

} // namespace qvn
