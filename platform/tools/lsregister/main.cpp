// The Launch Services registration tool of the platform root. This machine
// has no Launch Services database, so each run records its arguments in
// var/lsregister.json as {"calls": [[arg, ...], ...]} and exits 0.

#include "platform/PlatformRoot.hpp"
#include "platform/StandInState.hpp"

#include <nlohmann/json.hpp>

#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    nlohmann::json arguments = nlohmann::json::array();
    for (int index = 1; index < argc; ++index) arguments.push_back(argv[index]);
    try {
        qvn::platform::StandInState(qvn::platform::platformRoot(), "lsregister").record("calls", std::move(arguments));
    } catch (const std::exception& error) {
        std::cerr << "lsregister: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
