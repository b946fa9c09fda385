#pragma once
// A protection switch's change: the session store's setter of its key,
// then a refresh, so the published configuration shows the stored value.

#include "QuorvaneApp/State/Timer/PowerProtection.hpp"

namespace qvn {

class SessionControl;

void setProtection(SessionControl& session, ProtectionSetting setting, bool value);

} // namespace qvn
