// The purge of the platform root. It never touches this machine's caches: it
// records the request in var/purge.json ({"count": n, "lastRequested": t},
// t in seconds since 1970) and exits 0 silently, as purge does. It takes no
// arguments.

#include "platform/PlatformRoot.hpp"
#include "platform/StandInState.hpp"

#include <chrono>
#include <exception>
#include <iostream>

int main(int argc, char**) {
    if (argc != 1) {
        std::cerr << "usage: purge\n";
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
