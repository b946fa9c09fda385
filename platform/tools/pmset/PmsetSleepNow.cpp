/*
 * Records a sleep request in the stored state as a running count and the time of the latest
 * request, after checking the argument count and then for root.
 */
#include "PmsetTool.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <iostream>

namespace qvn::pmset {

int sleepNow(const Arguments& arguments) {
    if (arguments.size() != 1) return usage();
    if (!runningAsRoot()) return refuseWithoutRoot();
    const auto now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    state().update([&](nlohmann::json& stored) {
        auto& request = stored["sleepNow"];
        if (!request.is_object()) request = nlohmann::json::object();
        // A missing count reads as 0, so the first request stores 1.
        request["count"] = request.value("count", 0) + 1;
        request["lastRequested"] = now;
    });
    std::cout << "Sleeping now...\n";
    return 0;
}

} // namespace qvn::pmset
