/*
 * Builds the parts of the application state on demand. Each getter constructs its part on the
 * first call and returns the same object afterwards, and it gets what that part needs by calling
 * the other getters. Asking for one part therefore builds the chain beneath it and nothing else.
 * The environment is read at construction, so changing it later does not rebuild a part that
 * already exists.
 */
#include "StateParts.hpp"

namespace qvn::testing {

AppContext& StateParts::context() {
    if (!context_) context_.emplace(environment.mainExecutor(), environment.contextUses());
    return *context_;
}

SessionControl& StateParts::session() {
    if (!session_) session_.emplace(context(), environment.sessionUses());
    return *session_;
}

WorkloadControl& StateParts::workload() {
    if (!workload_) workload_.emplace(context(), session(), environment.workloadUses());
    return *workload_;
}

AgentLeases& StateParts::leases() {
    if (!leases_) leases_.emplace(context(), session(), environment.agentRules(), environment.decisionsURL());
    return *leases_;
}

FocusControl& StateParts::focus() {
    if (!focus_) focus_.emplace(context(), workload(), environment.focusSetup());
    return *focus_;
}

BackpackControl& StateParts::backpack() {
    if (!backpack_) backpack_.emplace(context(), session(), workload(), environment.backpackUses());
    return *backpack_;
}

BlockersAndDisk& StateParts::blockers() {
    if (!blockers_) blockers_.emplace(context(), workload(), environment.assertionReader, environment.diskUsage);
    return *blockers_;
}

Nuclear& StateParts::nuclear() {
    if (!nuclear_) nuclear_.emplace(context(), session(), workload(), leases(), environment.runningApplications);
    return *nuclear_;
}

DashboardActivity& StateParts::dashboard() {
    if (!dashboard_) {
        // Those under it in AppState's order.
        FocusControl& focusControl = focus();
        BackpackControl& backpackControl = backpack();
        BlockersAndDisk& blockersAndDisk = blockers();
        // C++ leaves the order of evaluating arguments open, so the three parts are built by the
        // statements above. They have also built the context, session and workload by now, and
        // those getters only return them here.
        dashboard_.emplace(context(), session(), workload(), blockersAndDisk, backpackControl, focusControl,
                           environment.coreLoadReaders);
    }
    return *dashboard_;
}

} // namespace qvn::testing
