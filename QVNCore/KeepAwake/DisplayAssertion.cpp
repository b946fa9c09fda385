/*
 * Keeps at most one display assertion in the process-wide sense of this object, with ID 0 meaning
 * none is held. A repeated request changes nothing, so the reason of the first successful hold
 * stays until release.
 */
#include "QVNCore/KeepAwake/DisplayAssertion.hpp"

#include "platform/PowerAssertions.hpp"

namespace qvn {

// Releasing ignores the reason, and with nothing held this does nothing.
DisplayAssertion::~DisplayAssertion() { setDisplayAwake(false, {}); }

void DisplayAssertion::setDisplayAwake(bool awake, const std::string& reason) {
    std::lock_guard guard(lock_);
    if (awake && assertionID_ == 0) {
        platform::IOPMAssertionID created = 0;
        // A failed creation keeps nothing, so the next hold tries again.
        if (platform::IOPMAssertionCreateWithName("PreventUserIdleDisplaySleep", platform::kIOPMAssertionLevelOn,
                                                  reason, &created) == platform::kIOReturnSuccess) {
            assertionID_ = created;
        }
    } else if (!awake && assertionID_ != 0) {
        platform::IOPMAssertionRelease(assertionID_);
        assertionID_ = 0;
    }
}

bool DisplayAssertion::isDisplayAwake() const {
    std::lock_guard guard(lock_);
    return assertionID_ != 0;
}

} // namespace qvn
