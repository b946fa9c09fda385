#pragma once
// The pieces of the platform root's pmset. Nothing here touches the
// machine's power state: settings live in var/pmset.json, and sleepnow only
// records that it was asked for.
//
// State: {"settings": {"SleepDisabled": 0|1, "lowpowermode": 0|1},
//         "sleepNow": {"count": n, "lastRequested": seconds since 1970},
//         "battery": {...} (see BatteryReport.hpp),
//         "knobs": {"delaySeconds": s, "failWith": "text"}}
// The knobs let tests make every pmset run slow or fail.

#include "platform/StandInState.hpp"

#include <optional>
#include <string>
#include <vector>

namespace qvn::pmset {

using Arguments = std::vector<std::string>; // after the program name

platform::StandInState state();

// Sleeps for the delay knob, then yields the exit status when the failure
// knob is set (its text already on standard error).
std::optional<int> applyKnobs();

// Changing settings needs root, which here means running under our sudo.
bool runningAsRoot();
int refuseWithoutRoot();

int printSettings(const Arguments& arguments);   // -g
int assignSettings(const Arguments& arguments);  // -a name value ...
int sleepNow(const Arguments& arguments);        // sleepnow

int usage();

} // namespace qvn::pmset
