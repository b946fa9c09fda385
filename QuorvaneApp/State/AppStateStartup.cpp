// Start-up and the refreshes that keep the published mirrors current
// outside the timers.

#include "QuorvaneApp/State/AppState.hpp"

namespace qvn {

void AppState::refresh() { config.set(session->currentConfig()); }

} // namespace qvn
