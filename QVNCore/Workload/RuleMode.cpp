/*
 * Builds the arguments for `taskpolicy`, flags by mode and then the pid: eco for pid 812 gives -b
 * -p 812. An unresolved automatic is treated like full.
 */
#include "QVNCore/Workload/RuleMode.hpp"

namespace qvn {

std::vector<std::string> taskpolicyArguments(RuleMode mode, pid_t pid) {
    std::vector<std::string> arguments;
    switch (mode) {
    case RuleMode::eco:
        arguments = {"-b"};
        break;
    case RuleMode::boost:
        arguments = {"-B", "-t", "0", "-l", "0"};
        break;
    case RuleMode::full:
    case RuleMode::automatic:
        arguments = {"-B"};
        break;
    }
    arguments.push_back("-p");
    arguments.push_back(std::to_string(pid));
    return arguments;
}

} // namespace qvn
