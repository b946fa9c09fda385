#pragma once
// A spawned task starts on a later turn; by then the object whose action it
// runs may be gone. whileAlive takes a weak hold (a std::weak_ptr or a
// LifetimeRef), starts the action only when the object still lives, and
// awaits it without pinning the object: the action holds its object weakly
// across its own waits.
//
//   spawn(executor, whileAlive(lifetime_.ref(*this), &WorkloadControl::tickRules));

#include "QVNCore/Async/Task.hpp"

#include <utility>

namespace qvn {

template <class Weak, class T, class... Parameters, class... Arguments>
Task<void> whileAlive(Weak weak, Task<void> (T::*action)(Parameters...), Arguments... arguments) {
    Task<void> task;
    if (const auto live = weak.lock()) task = ((*live).*action)(arguments...);
    if (task.valid()) co_await std::move(task);
}

} // namespace qvn
