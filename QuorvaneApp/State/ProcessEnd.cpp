/*
 * Ends the process, with a bounded stop of the pool deciding between a normal return and an
 * immediate exit.
 */
#include "QuorvaneApp/State/ProcessEnd.hpp"

#include <cstdio>
#include <cstdlib>

namespace qvn {

void endAtOnce(int status) {
    // _Exit need not write out buffered output, so it is flushed here.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

int statusAfterStopping(WorkerPool& pool, int status, std::chrono::milliseconds patience) {
    if (!pool.stop(patience)) endAtOnce(status);
    return status;
}

} // namespace qvn
