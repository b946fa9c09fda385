// The pmset of the platform root: each subcommand is its own function so
// that more -g reports can join the table.

#include "AssertionsReport.hpp"
#include "BatteryReport.hpp"
#include "PmsetTool.hpp"

#include <exception>
#include <iostream>
#include <string>

namespace {

int getReport(const qvn::pmset::Arguments& arguments) {
    if (arguments.size() == 1) return qvn::pmset::printSettings(arguments);
    if (arguments.size() == 2 && arguments[1] == "batt") return qvn::pmset::printBattery(arguments);
    if (arguments.size() == 2 && arguments[1] == "assertions") return qvn::pmset::printAssertions(arguments);
    return qvn::pmset::usage();
}

int dispatch(const qvn::pmset::Arguments& arguments) {
    if (arguments.empty()) return qvn::pmset::usage();
    const std::string& first = arguments.front();
    if (first == "-g") return getReport(arguments);
    if (first == "-a") return qvn::pmset::assignSettings(arguments);
    if (first == "sleepnow") return qvn::pmset::sleepNow(arguments);
    return qvn::pmset::usage();
}

} // namespace

int main(int argc, char** argv) {
    const qvn::pmset::Arguments arguments(argv + 1, argv + argc);
    try {
        if (const auto failed = qvn::pmset::applyKnobs()) return *failed;
        return dispatch(arguments);
    } catch (const std::exception& error) {
        // Also a knob of the wrong type in the state file: a failure to
        // report, never an abort.
        std::cerr << "pmset: " << error.what() << '\n';
        return 1;
    }
}
