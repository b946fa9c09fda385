/*
 * Routes a switch's new value to the session setter of the same setting, the writing counterpart
 * of protectionValue.
 */
#include "QuorvaneApp/State/Timer/ProtectionSetter.hpp"

#include "QuorvaneApp/State/SessionControl.hpp"

namespace qvn {

void setProtection(SessionControl& session, ProtectionSetting setting, bool value) {
    // Each setter must return void to be returned here. A new setting needs its own case, or its
    // switch changes nothing.
    switch (setting) {
    case ProtectionSetting::lowMotionInLowPower: return session.setLowMotionInLowPower(value);
    case ProtectionSetting::keepDisplayAwake: return session.setKeepDisplayAwake(value);
    case ProtectionSetting::batteryProtect: return session.setBatteryProtect(value);
    case ProtectionSetting::forceSleep: return session.setForceSleep(value);
    case ProtectionSetting::sleepGrace: return session.setSleepGrace(value);
    case ProtectionSetting::batteryNotify: return session.setBatteryNotify(value);
    }
}

} // namespace qvn
