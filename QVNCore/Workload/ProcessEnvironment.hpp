#pragma once
// Reads the environment variables of another process from its argument
// area. Nothing can be read: the map is empty.

#include <sys/types.h>

#include <map>
#include <string>
#include <string_view>

namespace qvn {

using EnvironmentMap = std::map<std::string, std::string>;

class ProcessEnvironmentReading {
public:
    virtual ~ProcessEnvironmentReading() = default;
    virtual EnvironmentMap environment(pid_t pid) const = 0;
};

class LibprocProcessEnvironment final : public ProcessEnvironmentReading {
public:
    EnvironmentMap environment(pid_t pid) const override;

    // The variables in a kernel argument area: argument count, executable
    // path, arguments, then NAME=value strings, each ending in NUL.
    static EnvironmentMap parseArgumentArea(std::string_view area);
};

} // namespace qvn
