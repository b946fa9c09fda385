#pragma once
// The executor of the main thread, which owns all application state. Code that must run there takes a MainExecutor&, so a
// serial context or a background executor cannot be passed by mistake. The
// app implements it on the Qt event loop, the tests with ManualExecutor.

#include "QVNCore/Async/Executor.hpp"

namespace qvn {

class MainExecutor : public Executor {};

} // namespace qvn
