/*
 * Uses a fresh MergedOutputRunner per call and turns its result or its std::runtime_error into a
 * CommandResult; exceptions of other types still reach the caller.
 */
#include "QVNCore/KeepAwake/ProcessCommandRunner.hpp"

#include "QVNCore/Process/MergedOutputRunner.hpp"
#include "QVNCore/Support/Text.hpp"

#include <stdexcept>

namespace qvn {

CommandResult ProcessCommandRunner::run(const std::string& executable, const std::vector<std::string>& arguments) {
    try {
        const MergedOutput result = MergedOutputRunner().run(executable, arguments);
        return {result.status, trimWhitespaceAndNewlines(result.output)};
    } catch (const std::runtime_error& error) {
        return {-1, error.what()};
    }
}

} // namespace qvn
