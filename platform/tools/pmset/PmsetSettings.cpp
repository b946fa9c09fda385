/*
 * Prints and changes the pmset settings. Two of the printed values come from the stored state, and
 * the rest are fixed text. An assignment is parsed in full into a map of changes first, then
 * checked for root, and then written in a single update, so a bad pair anywhere on the line leaves
 * the stored settings as they were.
 */
#include "PmsetTool.hpp"

#include <nlohmann/json.hpp>

#include <iostream>
#include <map>

namespace qvn::pmset {
namespace {

// -a names a setting by its switch; -g reports it under its own key.
const std::map<std::string, std::string>& switchableSettings() {
    static const std::map<std::string, std::string> settings{{"disablesleep", "SleepDisabled"},
                                                              {"lowpowermode", "lowpowermode"}};
    return settings;
}

// Gives 1 for a stored integer 1 and 0 for everything else, including a missing key, true or the
// string "1".
int storedFlag(const nlohmann::json& settings, const std::string& key) {
    const auto value = settings.find(key);
    return value != settings.end() && value->is_number_integer() && value->get<int>() == 1 ? 1 : 0;
}

} // namespace

int printSettings(const Arguments&) {
    const auto settings = state().read().value("settings", nlohmann::json::object());
    std::cout << "System-wide power settings:\n"
              << " SleepDisabled\t\t" << storedFlag(settings, "SleepDisabled") << '\n'
              << "Currently in use:\n"
              << " standby              1\n"
              << " Sleep On Power Button 1\n"
              << " hibernatefile        /var/vm/sleepimage\n"
              << " powernap             1\n"
              << " networkoversleep     0\n"
              << " disksleep            10\n"
              << " sleep                1\n"
              << " hibernatemode        3\n"
              << " ttyskeepawake        1\n"
              << " displaysleep         10\n"
              << " tcpkeepalive         1\n"
              << " lowpowermode         " << storedFlag(settings, "lowpowermode") << '\n'
              << " womp                 1\n";
    return 0;
}

int assignSettings(const Arguments& arguments) {
    // The arguments include "-a" itself, so complete pairs make an odd count: "-a disablesleep 1"
    // has 3.
    if (arguments.size() < 3 || arguments.size() % 2 == 0) return usage();
    std::map<std::string, int> changes;
    for (std::size_t at = 1; at + 1 < arguments.size(); at += 2) {
        const auto setting = switchableSettings().find(arguments[at]);
        const std::string& value = arguments[at + 1];
        if (setting == switchableSettings().end() || (value != "0" && value != "1")) return usage();
        // Stored under the reported key, the one printSettings reads. If a setting is named twice,
        // the later value wins.
        changes[setting->second] = value == "1" ? 1 : 0;
    }
    if (!runningAsRoot()) return refuseWithoutRoot();
    state().update([&](nlohmann::json& stored) {
        auto& settings = stored["settings"];
        // A missing "settings" member starts as null and is made an object here; an existing
        // object keeps the keys that this call does not name.
        if (!settings.is_object()) settings = nlohmann::json::object();
        for (const auto& [key, value] : changes) settings[key] = value;
    });
    return 0;
}

} // namespace qvn::pmset
