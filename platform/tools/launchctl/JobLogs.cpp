/*
 * Opens a job's output files with /dev/null as the fallback, and uses that same opening as a trial
 * run that clears unusable paths from a job before it is loaded.
 */
#include "JobLogs.hpp"

#include "platform/PathMapping.hpp"
#include "platform/Posix.hpp"
#include "platform/StateFiles.hpp"

#include <fcntl.h>

namespace qvn::launchctl {
namespace {

constexpr const char* kDiscard = "/dev/null";

int openNull() { return ::open(kDiscard, O_RDWR | O_CLOEXEC); }

std::string reasonFor(int error) {
    if (error == EINVAL) return "not a regular file";
    if (error == EACCES) return "owned by another account";
    if (error == ELOOP) return "a symbolic link";
    return platform::errorText(error);
}

} // namespace

int openJobLog(const std::optional<std::string>& path, std::string* refusal) {
    if (!path || *path == kDiscard) return openNull();
    const platform::MappedPath mapped = platform::PathMapping::current().map(*path);
    if (mapped.route == platform::PathRoute::refused) {
        if (refusal) *refusal = mapped.refusal;
        return openNull();
    }
    int error = 0;
    platform::FileDescriptor file = platform::openForAppend(mapped.local, {std::nullopt, true}, error);
    // Ownership passes to the caller, who must close the descriptor; without the release the
    // wrapper would close the file on return.
    if (file.isOpen()) return file.release();
    if (refusal) *refusal = reasonFor(error);
    return openNull();
}

void discardUnusableLogs(LaunchJob& job, std::ostream& log) {
    for (std::optional<std::string>* path : {&job.standardOutPath, &job.standardErrorPath}) {
        std::string refusal;
        const platform::FileDescriptor checked(openJobLog(*path, &refusal));
        // openJobLog sets a reason only when the path has a value, so the dereference below is
        // valid.
        if (refusal.empty()) continue;
        log << "launchctl: not logging to " << **path << " (" << refusal << "); the job's output is discarded\n";
        path->reset();
    }
}

} // namespace qvn::launchctl
