#include "QuorvaneApp/State/Timer/ProtectionSetter.hpp"

#include "QuorvaneApp/State/SessionControl.hpp"

namespace qvn {

void setProtection(SessionControl& session, ProtectionSetting setting, bool value) {
    SessionStore& store = session.store();
    switch (setting) {
    case ProtectionSetting::lowMotionInLowPower:
        store.setLowMotionInLowPower(value);
        break;
    case ProtectionSetting::keepDisplayAwake:
        store.setKeepDisplayAwake(value);
        break;
    case ProtectionSetting::batteryProtect:
        store.setBatteryProtect(value);
        break;
    case ProtectionSetting::forceSleep:
        store.setForceSleep(value);
        break;
    case ProtectionSetting::sleepGrace:
        store.setSleepGrace(value);
        break;
    case ProtectionSetting::batteryNotify:
        store.setBatteryNotify(value);
        break;
    }
    session.refresh();
}

} // namespace qvn
