#pragma once
// Counts what the state asked of the shell.

#include "QuorvaneApp/State/ShellRequests.hpp"

namespace qvn::testing {

class RecordingShell final : public ShellRequests {
public:
    void openDashboard() override { ++dashboardOpenings; }
    Task<bool> bringDashboardForward(std::chrono::milliseconds within) override {
        ++dashboardOpenings;
        askedWithin = within;
        co_return broughtForward;
    }
    void openSettings() override { ++settingsOpenings; }
    void checkForUpdates() override { ++updateChecks; }

    int dashboardOpenings = 0;
    // What bringDashboardForward answers, and the time it was last given.
    bool broughtForward = true;
    std::chrono::milliseconds askedWithin{};
    int settingsOpenings = 0;
    int updateChecks = 0;
};

} // namespace qvn::testing
