#include "QuorvaneApp/State/BackpackControl.hpp"

#include "QuorvaneApp/State/WhileAlive.hpp"
#include "QVNCore/Async/Detached.hpp"

namespace qvn {

void BackpackControl::startBackpackTimer() {
    if (backpackTimer_) return;
    backpackTimer_.emplace(context_.executor(), kInterval, [this] {
        if (!context_.shuttingDown().isOpen()) return;
        spawn(context_.executor(), whileAlive(lifetime_.ref(*this), &BackpackControl::backpackTick));
    });
}

} // namespace qvn
