#pragma once
// What the Workload settings panel drives, as one face, so its handlers can
// be checked on a recording form. Each call saves at once; the follow-up
// work a call starts runs on the main executor without being waited for.

#include "QVNCore/KeepAwake/ConfigEnums.hpp"

namespace qvn {

class AgentLeases;
class BackpackControl;
class SessionControl;
class WorkloadControl;

class WorkloadSettingsParts {
public:
    virtual ~WorkloadSettingsParts() = default;

    // Saved and refreshed.
    virtual void setThermalGuard(bool on) = 0;
    // One step of the guard, started now.
    virtual void stepThermalGuard() = 0;
    // Saved, refreshed and the ice matched to it.
    virtual void setFrostEffect(FrostEffect effect) = 0;
    // Saved, refreshed and the ice laid out again.
    virtual void setFrostVisibility(FrostVisibility visibility) = 0;
    // Saved and refreshed; the next unfreeze shows it.
    virtual void setFrostAnimation(FrostAnimation animation) = 0;
    // The one switch of agent-native rules: nothing when it already holds.
    virtual void setAgentNativeRules(bool on) = 0;
};

// The app's parts, which outlive this face.
class AppWorkloadSettingsParts final : public WorkloadSettingsParts {
public:
    AppWorkloadSettingsParts(SessionControl& session, BackpackControl& backpack, WorkloadControl& workload,
                             AgentLeases& leases)
        : session_(session), backpack_(backpack), workload_(workload), leases_(leases) {}

    void setThermalGuard(bool on) override;
    void stepThermalGuard() override;
    void setFrostEffect(FrostEffect effect) override;
    void setFrostVisibility(FrostVisibility visibility) override;
    void setFrostAnimation(FrostAnimation animation) override;
    void setAgentNativeRules(bool on) override;

private:
    SessionControl& session_;
    BackpackControl& backpack_;
    WorkloadControl& workload_;
    AgentLeases& leases_;
};

} // namespace qvn
