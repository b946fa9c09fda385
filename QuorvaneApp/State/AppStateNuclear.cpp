// Nuclear shutdown and restart: whether the password-less shutdown rule is
// in place.

#include "QuorvaneApp/State/AppState.hpp"

#include "QVNCore/Async/OffMain.hpp"

namespace qvn {

Task<void> AppState::checkShutdownRule() {
    const std::weak_ptr<AppState> weak = weak_from_this();
    const HelperInstaller probe = installer;
    const bool available = co_await offMain(executor, [&probe] { return probe.passwordlessShutdownAvailable(); });
    if (weak.expired()) co_return;
    nuclearReady.set(available);
    if (available != session->currentConfig().nuclearSudoInstalled) {
        session->setNuclearSudoInstalled(available);
        refresh();
    }
}

} // namespace qvn
