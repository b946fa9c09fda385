#pragma once
// One step of giving back (at quit, in Nuclear): a step that throws is
// logged as "[QVN] <sequence>: <step> failed: <reason>" and the caller goes
// on, since what is left still has to be given back.

#include "QVNCore/Async/Task.hpp"

#include <string>

namespace qvn {

Task<void> givingBackStep(std::string sequence, std::string step, Task<void> work);

} // namespace qvn
