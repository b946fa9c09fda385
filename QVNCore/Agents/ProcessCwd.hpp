#pragma once
// Reads the current working folder of another process.

#include <sys/types.h>

#include <optional>
#include <string>

namespace qvn {

class ProcessCwdReading {
public:
    virtual ~ProcessCwdReading() = default;
    // Nothing when the folder cannot be read or is empty.
    virtual std::optional<std::string> cwd(pid_t pid) const = 0;
};

class LibprocProcessCwd final : public ProcessCwdReading {
public:
    std::optional<std::string> cwd(pid_t pid) const override;
};

} // namespace qvn
