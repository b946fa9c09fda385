/*
 * Builds one dispatch table by asking each command family for its rows and merging them in turn.
 * It runs no command itself, and a family that is not merged here adds no commands to the table.
 */
#include "QuorvaneApp/State/Control/ControlCommands.hpp"

#include "QuorvaneApp/State/Control/AgentCommands.hpp"
#include "QuorvaneApp/State/Control/BlockersAndDiskCommands.hpp"
#include "QuorvaneApp/State/Control/ConfigCommands.hpp"
#include "QuorvaneApp/State/Control/FileCommands.hpp"
#include "QuorvaneApp/State/Control/FocusCommands.hpp"
#include "QuorvaneApp/State/Control/LeaseCommands.hpp"
#include "QuorvaneApp/State/Control/StatusCommands.hpp"
#include "QuorvaneApp/State/Control/ToolCatalog.hpp"
#include "QuorvaneApp/State/Control/WorkloadCommands.hpp"

namespace qvn {

ControlCommandTable controlCommands(const std::shared_ptr<AppState>& state) {
    ControlCommandTable table;
    // Where a family takes a weak_ptr, as configCommands does, the shared_ptr converts to a
    // temporary one that its handlers copy.
    table.merge(statusCommands(state));
    table.merge(configCommands(state));
    table.merge(fileCommands(state));
    table.merge(workloadCommands(state));
    table.merge(agentCommands(state));
    table.merge(leaseCommands(state));
    table.merge(focusCommands(state));
    table.merge(blockersAndDiskCommands(state));
    table.merge(catalogCommands());
    return table;
}

} // namespace qvn
