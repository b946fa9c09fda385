#pragma once
// Hands jobs to an executor: for callbacks that a platform facility runs on
// a thread of its own (the workspace's notifications), so that they reach
// the state they touch on its executor.
//
//   auto observation = workspace.observe(platform::WorkspaceEvent::activated, postingTo(main),
//                                        [this](const platform::RunningApplication& app) { ... });
//
// The executor must outlive whatever holds the returned function.

#include "QVNCore/Async/Executor.hpp"

#include <functional>
#include <utility>

namespace qvn {

inline std::function<void(std::function<void()>)> postingTo(Executor& executor) {
    return [&executor](std::function<void()> job) { executor.post(std::move(job)); };
}

} // namespace qvn
