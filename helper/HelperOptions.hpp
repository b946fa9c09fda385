#pragma once
// qvn-helper's command line: --version anywhere, and the first --socket
// followed by a path. Nothing else is recognised and nothing is an error.

#include <string>

namespace qvn::helper {

struct HelperOptions {
    bool printVersion = false;
    std::string socketPath;
    // Only the default path gets a pid file.
    bool isDefaultPath = true;
};

// The program name counts as one of the scanned arguments.
HelperOptions parseHelperOptions(int argc, const char* const* argv);

} // namespace qvn::helper
