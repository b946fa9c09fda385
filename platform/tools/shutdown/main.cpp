// The shutdown of the platform root. It never halts or restarts anything:
// a request from root (here: run through our sudo) is recorded in
// var/shutdown.json as {"requests": [{"action": "halt"|"restart", "when": …}]}.

#include "platform/PlatformRoot.hpp"
#include "platform/StandInState.hpp"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

namespace {

constexpr const char* kUsage = "usage: shutdown [-h | -r] time";

int usage() {
    std::cerr << kUsage << '\n';
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) return usage();
    const std::string option = argv[1];
    if (option != "-h" && option != "-r") return usage();
    if (std::getenv("SUDO_UID") == nullptr) {
        std::cerr << "shutdown: NOT super-user\n";
        return 1;
    }
    try {
        qvn::platform::StandInState(qvn::platform::platformRoot(), "shutdown")
            .record("requests", {{"action", option == "-r" ? "restart" : "halt"}, {"when", argv[2]}});
    } catch (const std::exception& error) {
        std::cerr << "shutdown: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
