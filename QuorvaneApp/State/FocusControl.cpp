#include "QuorvaneApp/State/FocusControl.hpp"

#include "QuorvaneApp/State/WhileAlive.hpp"
#include "QVNCore/Async/Detached.hpp"

namespace qvn {

FocusControl::FocusControl(AppContext& context, WorkloadControl& workload) : context_(context), workload_(workload) {}

void FocusControl::updateFocusWatcher() {
    const bool needed = workload_.rulesState().value().activeCount() > 0 || !workload_.rules().controlled().empty();
    if (!needed) {
        if (focusWatcher_) focusWatcher_->stop();
        return;
    }
    if (!focusWatcher_) {
        focusWatcher_.emplace(context_.frontApps(), context_.executor(), kWatcherPollInterval);
        focusWatcher_->setOnChange([this](const std::optional<std::string>&) { frontAppChanged(); });
    }
    focusWatcher_->start();
}

// The watcher calls on the main executor and ends with this part.
void FocusControl::frontAppChanged() {
    if (!context_.shuttingDown().isOpen()) return;
    spawn(context_.executor(), whileAlive(lifetime_.ref(*this), &FocusControl::tickRules));
}

std::optional<std::string> FocusControl::frontBundleId() const {
    if (focusWatcher_ && focusWatcher_->currentBundleId()) return focusWatcher_->currentBundleId();
    return context_.frontmostBundleId();
}

} // namespace qvn
