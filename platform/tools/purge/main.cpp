// The purge of the platform root. It never touches this machine's caches: a
// request from root (here: run through our sudo or an approved administrator
// script) is recorded in var/purge.json as {"count": n, "lastRequested": t},
// t in seconds since 1970, and purge exits 0 silently, as it does on macOS.

#include "platform/PlatformRoot.hpp"
#include "platform/StandInState.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <iostream>

int main(int argc, char**) {
    if (argc != 1) {
        std::cerr << "usage: purge\n";
        return 1;
    }
    if (std::getenv("SUDO_UID") == nullptr) {
        std::cerr << "Unable to purge disk buffers: Operation not permitted\n";
        return 1;
    }
    const auto now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    try {
        qvn::platform::StandInState(qvn::platform::platformRoot(), "purge").update([&](nlohmann::json& stored) {
            stored["count"] = stored.value("count", 0) + 1;
            stored["lastRequested"] = now;
        });
    } catch (const std::exception& error) {
        std::cerr << "purge: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
