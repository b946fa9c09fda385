/*
 * Builds ready-made rows, samples and sessions, so that a model test can start from a filled-in
 * Row without running a sample through rows(). An agent row is derived from a session, and both
 * kinds of row carry a sample, because the row's actions work from that.
 */
#pragma once
// Small rows and published states for the Workload tab's model tests.

#include "QuorvaneApp/State/Workload/WorkloadRows.hpp"

#include <string>
#include <vector>

namespace qvn::WorkloadTab::fixtures {

inline SampledApp sampledApp(std::string name, std::vector<pid_t> pids = {1}) {
    SampledApp app;
    app.name = std::move(name);
    app.kind = "app";
    app.pids = std::move(pids);
    app.core = "full";
    return app;
}

inline Row appRow(std::string name, std::string bundleId) {
    Row row;
    // The identifier is copied into the id before it is moved further down, and the name is
    // likewise copied first and moved last. Changing that order would leave a field empty.
    row.id = bundleId;
    row.name = name;
    row.kind = "app";
    row.bundleId = std::move(bundleId);
    row.memMB = 100;
    row.memPercent = 0.6;
    row.cpu = 1;
    row.processCount = 2;
    row.liveCore = "full";
    row.sample = sampledApp(std::move(name));
    return row;
}

inline AgentSession agentSession(std::string id, AgentHarness harness, std::string projectPath) {
    AgentSession session;
    session.id = std::move(id);
    session.rootPid = 4711;
    session.harness = harness;
    session.projectPath = std::move(projectPath);
    // The project name stays "shop" whatever path is passed in, so tests that compare names must
    // not expect it to follow the path.
    session.projectName = "shop";
    session.sourceName = "Terminal";
    session.pids = {4711, 4712};
    return session;
}

inline Row agentRow(const AgentSession& session) {
    Row row;
    row.id = "agent:" + session.id;
    row.name = std::string(displayName(session.harness));
    row.kind = "agent";
    row.agent = session;
    row.project = session.projectName;
    row.source = session.sourceName;
    // The sample is named harness, middle dot, project, as in the agent rows that rows() makes.
    // sampledApp() sets the kind to "app", hence the correction to "bin" below.
    row.sample = sampledApp(row.name + " \u00B7 " + session.projectName, session.pids);
    row.sample->kind = "bin";
    return row;
}

} // namespace qvn::WorkloadTab::fixtures
