/*
 * Raises the flag at once and posts its lowering, which locks its reference before use.
 */
#include "QuorvaneApp/State/Status/FreezePulse.hpp"

namespace qvn {

void FreezePulse::pulse() {
    shown_.setIfChanged(true);
    executor_.handle().postAfter(kShown, [self = lifetime_.ref(*this)] {
        if (const auto live = self.lock()) live->shown_.setIfChanged(false);
    });
}

} // namespace qvn
