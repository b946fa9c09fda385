#pragma once
// Which agent session an agents.freeze or agents.thaw request means, and the
// app record under which a session is frozen and thawed. The lookup reads
// the rows as the last rules tick left them and refuses to guess when
// several sessions fit.

#include "QVNCore/Agents/AgentRulesState.hpp"
#include "QVNCore/Workload/ProcessListing.hpp"
#include "QVNCore/Workload/SampleSnapshot.hpp"

#include <nlohmann/json.hpp>

#include <vector>

namespace qvn {

// By `root_pid` alone when args has it (of any type); else by `project`:
// the sessions in that folder or below it, of which the deepest folder's
// must be the only one; else by `harness`, lower-cased, of which there must
// be one. A blank or non-string project or harness counts as absent.
// Throws ControlFailure "bad_request" or "not_found" with the text a bridge
// acts on.
AgentRulesState::SessionRow findAgentSession(const std::vector<AgentRulesState::SessionRow>& rows,
                                             const nlohmann::json& args);

// "<harness title> · <project name>", a bare binary with the session's
// memory and processes.
SampledApp agentSessionApp(const AgentSession& session);

// Whether the session's root still runs as the process it was found as: a
// rows may be a tick old, and its pid taken since by another process. An id
// without a start time ("<pid>:0") is not checked.
bool agentRootStillRuns(const AgentSession& session, const ProcessListing& listing);

} // namespace qvn
