/*
 * Awaits the work inside the try, so a std::exception from it ends here as a log line.
 */
#include "QuorvaneApp/State/GivingBackStep.hpp"

#include "QVNCore/Support/Log.hpp"

#include <exception>
#include <utility>

namespace qvn {

Task<void> givingBackStep(std::string sequence, std::string step, Task<void> work) {
    try {
        co_await std::move(work);
    } catch (const std::exception& error) {
        logLine("[QVN] " + sequence + ": " + step + " failed: " + error.what());
    }
}

} // namespace qvn
