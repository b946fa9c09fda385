// Preloaded into a program under test (LD_PRELOAD): holds its end back for
// QVN_EXIT_HOLDBACK_SECONDS after the program's static destructors have run,
// as a slow exit would, so that a thread still running then runs into what
// they freed where it can be seen.

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

__attribute__((destructor)) void holdBackTheEnd() {
    const char* seconds = std::getenv("QVN_EXIT_HOLDBACK_SECONDS");
    if (seconds != nullptr) std::this_thread::sleep_for(std::chrono::seconds(std::atoi(seconds)));
}

} // namespace
