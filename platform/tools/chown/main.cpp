// The chown of the platform root, for the one form the installer's script
// uses ("chown OWNER:GROUP FILE"). This machine has no wheel group, so the
// request is recorded in var/chown.json and the file is left as it is.

#include "platform/PlatformRoot.hpp"
#include "platform/StandInState.hpp"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: chown owner:group file\n";
        return 1;
    }
    const std::string ownership = argv[1];
    const std::string file = argv[2];
    const auto colon = ownership.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == ownership.size()) {
        std::cerr << "chown: " << ownership << ": illegal user name\n";
        return 1;
    }
    struct stat status{};
    if (::lstat(file.c_str(), &status) != 0) {
        std::cerr << "chown: " << file << ": " << std::strerror(errno) << '\n';
        return 1;
    }
    try {
        qvn::platform::StandInState(qvn::platform::platformRoot(), "chown")
            .record("requests",
                    {{"owner", ownership.substr(0, colon)}, {"group", ownership.substr(colon + 1)}, {"path", file}});
    } catch (const std::exception& error) {
        std::cerr << "chown: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
