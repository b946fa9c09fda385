/*
 * Makes one left-to-right pass over defaults set beforehand, so the default path stands unless a
 * --socket with a value replaces it.
 */
#include "helper/HelperOptions.hpp"

#include "QVNCore/KeepAwake/HelperProtocol.hpp"

#include <string_view>

namespace qvn::helper {

HelperOptions parseHelperOptions(int argc, const char* const* argv) {
    HelperOptions options;
    options.socketPath = kHelperDefaultSocketPath;
    bool socketSeen = false;
    for (int at = 0; at < argc; ++at) {
        const std::string_view argument = argv[at];
        if (argument == "--version") options.printVersion = true;
        if (argument == "--socket" && !socketSeen) {
            socketSeen = true;
            // The value is not skipped: `--socket --version` sets the path to "--version" and
            // printVersion as well.
            if (at + 1 < argc) options.socketPath = argv[at + 1];
        }
    }
    options.isDefaultPath = options.socketPath == kHelperDefaultSocketPath;
    return options;
}

} // namespace qvn::helper
