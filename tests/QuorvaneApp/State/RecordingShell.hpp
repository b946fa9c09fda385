#pragma once
// Counts what the state asked of the shell.

#include "QuorvaneApp/State/ShellRequests.hpp"

namespace qvn::testing {

class RecordingShell final : public ShellRequests {
public:
    void openDashboard() override { ++dashboardOpenings; }
    void openSettings() override { ++settingsOpenings; }
    void checkForUpdates() override { ++updateChecks; }

    int dashboardOpenings = 0;
    int settingsOpenings = 0;
    int updateChecks = 0;
};

} // namespace qvn::testing
