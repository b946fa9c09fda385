/*
 * Holds what the subcommands share: access to the stored state, the test knobs, the root check and
 * the two refusals, which print to standard error and return exit status 1.
 */
#include "PmsetTool.hpp"

#include "platform/PlatformRoot.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace qvn::pmset {

platform::StandInState state() { return platform::StandInState(platform::platformRoot(), "pmset"); }

std::optional<int> applyKnobs() {
    // The delay comes before the failure, so with both knobs set a run is slow and then fails. A
    // delay that is not a number makes value() throw, which main reports.
    const auto knobs = state().read().value("knobs", nlohmann::json::object());
    const auto delay = knobs.value("delaySeconds", 0.0);
    if (delay > 0) std::this_thread::sleep_for(std::chrono::duration<double>(delay));
    if (const auto failure = knobs.find("failWith"); failure != knobs.end() && failure->is_string()) {
        std::cerr << failure->get<std::string>() << '\n';
        return 1;
    }
    return std::nullopt;
}

// The variable's presence decides; its value is not looked at.
bool runningAsRoot() { return std::getenv("SUDO_UID") != nullptr; }

int refuseWithoutRoot() {
    std::cerr << "pmset must be run as root.\n";
    return 1;
}

int usage() {
    std::cerr << "Usage: pmset -g\n"
                 "       pmset -g batt\n"
                 "       pmset -g assertions\n"
                 "       pmset -a <setting> <value> [<setting> <value> ...]\n"
                 "       pmset sleepnow\n";
    return 1;
}

} // namespace qvn::pmset
