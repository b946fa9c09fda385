/*
 * Builds a JSON array of tool descriptors from a table written in code, and serves it as the reply
 * to one command. Small helpers make the schema fragments, the table combines them into rows, and
 * each row is turned into a JSON object in table order. The array is built once, on the first
 * request, and kept for the life of the process; replies carry copies of it. Nothing here reads
 * the application state or checks arguments, so a schema can differ from what a handler accepts.
 */
#include "QuorvaneApp/State/Control/ToolCatalog.hpp"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace qvn {
namespace {

using nlohmann::json;

// The base of the scalar schemas: typed("string") gives {"type":"string"}.
json typed(const char* type) { return json{{"type", type}}; }

json text() { return typed("string"); }
// A JSON Schema "number" also admits fractions such as 1.5, so whole numbers are left to the
// handlers: session.start passes its seconds through requireInt.
json number() { return typed("number"); }
json flag() { return typed("boolean"); }

// A string schema limited to the given values, kept in the order written: oneOf({"eco", "full"})
// gives {"type":"string","enum":["eco","full"]}. The match is on exact case as far as the schema
// goes, even where a handler lower-cases its argument, as rules.set does with mode.
json oneOf(std::initializer_list<const char*> values) {
    json schema = text();
    // Set before the loop so that the member is an array even for an empty list.
    schema["enum"] = json::array();
    for (const char* value : values) schema["enum"].push_back(value);
    return schema;
}

json textList() { return json{{"type", "array"}, {"items", text()}}; }

// Any JSON value.
json anyValue() { return json::object(); }

using Properties = std::vector<std::pair<const char*, json>>;

// One row of the table. Rows are filled by position, and name and command have the same type, so
// swapping the two would still compile and publish a wrong command.
struct Tool {
    const char* name;
    // The key of the handler's row in a command table, such as "rules.set" for qvn_rule_set.
    // Nothing here checks that such a row exists, so renaming a command means changing it in both
    // places.
    const char* command;
    // Only published, not enforced here: workload.kill, for one, checks its confirmation in its
    // own handler. The rows that set it are the ones that offer a confirm argument.
    bool destructive;
    const char* description;
    // Argument names with their schemas; empty for a tool that takes none.
    Properties properties;
};

// Turns one row into its published object. The row's strings are copied into the JSON, so the
// result doesn't depend on the row staying alive.
json descriptor(const Tool& tool) {
    // Starts as an object so that a tool without arguments publishes {} here; a default json value
    // would be null, which is no valid "properties".
    json properties = json::object();
    // A key listed twice would keep only its last schema.
    for (const auto& [key, schema] : tool.properties) properties[key] = schema;
    // The library reads a list of pairs that start with a string as an object. The empty
    // "required" is spelled json::array() because plain braces would give null. For disk.purge the
    // schema comes out with "properties" {"confirm":{"type":"boolean"}} and "required" [].
    return {{"name", tool.name},
            {"command", tool.command},
            {"description", tool.description},
            {"inputSchema", {{"type", "object"}, {"properties", std::move(properties)}, {"required", json::array()}}},
            {"destructive", tool.destructive}};
}

// The mode lists are the ones bridges were given: boost, which rules.set
// also takes, is left out of them on purpose.
std::vector<Tool> tools() {
    // Shared by agents.freeze and agents.thaw, so a change here alters both tools.
    const Properties agentTarget{{"root_pid", number()}, {"project", text()}, {"harness", text()}};
    const Properties agentScope{{"scope", oneOf({"session", "project", "harness"})}, {"value", text()}};
    // A copy, so that adding mode leaves agentScope as agents.clear_rule needs it: scope and value
    // only.
    Properties agentRule = agentScope;
    agentRule.emplace_back("mode", oneOf({"eco", "full", "default"}));
    const Properties appByName{{"name", text()}, {"bundle_id", text()}};
    // Killing takes the same two ways to name an app as freezing, plus confirm; appByName itself
    // stays without it for workload.freeze.
    Properties appKill = appByName;
    appKill.emplace_back("confirm", flag());
    return {
        {"qvn_app_status", "status", false,
         "Full app state: session, config, helper, power, rules, agents, focus, memory summary.", {}},
        {"qvn_session_start", "session.start", false, "Start a keep-awake session. seconds=0 means forever.",
         {{"seconds", number()}, {"keep_display_awake", flag()}}},
        {"qvn_session_stop", "session.stop", false, "Stop the keep-awake session and restore normal sleep.", {}},
        {"qvn_config_get", "config.get", false, "Read the sanitised app configuration.", {}},
        {"qvn_config_set", "config.set", false,
         "Set one configuration key. Destructive settings are guarded by the same validation as the UI.",
         {{"key", text()}, {"value", anyValue()}}},
        {"qvn_rules_list", "rules.list", false, "List per-app Full/Eco/Auto rules.", {}},
        {"qvn_rule_set", "rules.set", false, "Set an app rule by bundle id.",
         {{"bundle_id", text()}, {"name", text()}, {"mode", oneOf({"eco", "full", "auto", "default"})}}},
        {"qvn_rule_remove", "rules.remove", false, "Remove an app rule.", {{"bundle_id", text()}}},
        {"qvn_workload_snapshot", "workload.snapshot", false,
         "Force a memory/CPU sample and return apps, rules and agent sessions.", {}},
        {"qvn_freeze_app", "workload.freeze", false, "SIGSTOP an app and its whole process tree.", appByName},
        {"qvn_unfreeze_app", "workload.unfreeze", false, "Unfreeze an app tree.", {{"name", text()}}},
        {"qvn_unfreeze_all", "workload.unfreeze_all", false, "Unfreeze every frozen app.", {}},
        {"qvn_kill_app", "workload.kill", true, "SIGTERM then SIGKILL an app tree. Requires confirm=true.", appKill},
        {"qvn_agent_sessions", "agents.list", false, "List discovered agent sessions and their rules/declarations.",
         {}},
        {"qvn_agent_rule_set", "agents.set_rule", false,
         "Set a manual Eco/Full rule, or Default to clear it, for a session, project or harness.", agentRule},
        {"qvn_agent_rule_clear", "agents.clear_rule", false, "Clear a manual agent rule.", agentScope},
        {"qvn_agent_freeze", "agents.freeze", false,
         "Freeze an agent session's whole process tree, resolved by root_pid, project or harness.", agentTarget},
        {"qvn_agent_thaw", "agents.thaw", false,
         "Thaw an agent session's whole process tree, resolved by root_pid, project or harness.", agentTarget},
        {"qvn_lease_status", "lease.status", false,
         "Why the Mac is awake: lease holders, waiting tasks and the manual session.", {}},
        {"qvn_decisions_list", "decisions.list", false,
         "Recent sleep/lease/rule decisions, oldest first. limit defaults to 50, max 200.", {{"limit", number()}}},
        {"qvn_focus_status", "focus.status", false,
         "Focus Shield state: session, challenge, blocked/hidden/vaulted apps.", {}},
        {"qvn_focus_apps", "focus.apps", false, "Scan installed apps and report Vault eligibility.", {}},
        {"qvn_focus_start", "focus.start", false, "Start a Focus session, optionally for N minutes.",
         {{"minutes", number()}}},
        {"qvn_focus_stop", "focus.stop", false, "Stop the Focus session.", {}},
        {"qvn_focus_set_challenge", "focus.set_challenge", false, "Set the unlock challenge to math, wait or type.",
         {{"challenge", oneOf({"math", "wait", "type"})}}},
        {"qvn_focus_set_grace", "focus.set_grace", false, "Set the grace window in minutes (1–60).",
         {{"minutes", number()}}},
        {"qvn_focus_set_app_mode", "focus.set_app_mode", true,
         "Set Off/Hide/Block/Vault for an app. Vault requires confirm=true.",
         {{"bundle_id", text()},
          {"mode", oneOf({"Off", "Hide", "Block", "Vault"})},
          {"name", text()},
          {"path", text()},
          {"confirm", flag()}}},
        {"qvn_focus_restore", "focus.restore", false, "Restore a vaulted app; this presents the in-app challenge.",
         {{"bundle_id", text()}}},
        {"qvn_disk_scan", "disk.scan", false, "Scan rebuildable caches and report sizes.", {}},
        {"qvn_disk_delete", "disk.delete", true, "Delete one cleanable cache by id. Requires confirm=true.",
         {{"id", text()}, {"confirm", flag()}}},
        {"qvn_disk_purge", "disk.purge", true, "Purge the disk buffer cache. Requires confirm=true.",
         {{"confirm", flag()}}},
        {"qvn_blockers_list", "blockers.list", false, "List macOS sleep assertions and whether they can be stopped.",
         {}},
        {"qvn_blocker_stop", "blockers.stop", true, "Stop/quit a stoppable assertion. Requires confirm=true.",
         {{"pid", number()}, {"kind", text()}, {"confirm", flag()}}},
        {"qvn_clipboard_files", "files.clipboard", false,
         "Read Finder files/images or newline-separated paths from the clipboard. Clipboard-only images are "
         "written to a temporary PNG and returned as a path. copy=true also puts the paths back on the clipboard "
         "as text.",
         {{"copy", flag()}}},
        {"qvn_pick_files", "files.pick", false,
         "Open the standard mac file picker and return the selected paths. The user chooses; use this when the "
         "clipboard is empty. multiple defaults true, directories false; copy=true also puts the paths on the "
         "clipboard.",
         {{"multiple", flag()}, {"directories", flag()}, {"prompt", text()}, {"copy", flag()}}},
        {"qvn_copy_file_paths", "files.copy_paths", false,
         "Put a list of paths on the clipboard as newline-separated text.", {{"paths", textList()}}},
        {"qvn_helper_status", "helper.status", false, "Read helper health, sleep and Low Power Mode state.", {}},
        {"qvn_helper_install", "helper.install", false,
         "Install/repair the privileged helper. May show an admin prompt.", {}},
        {"qvn_nuclear", "nuclear.run", true,
         "Restore sleep, unfreeze, quit apps, then shut down/restart. Requires confirm=mode.",
         {{"mode", oneOf({"shutdown", "restart"})}, {"confirm", text()}}},
        {"qvn_open_tab", "ui.open", false, "Open the dashboard on a tab.",
         {{"tab", oneOf({"Status", "Timer", "Workload", "Focus", "Disk", "Sleep blockers", "Settings"})}}},
        {"qvn_quit", "app.quit", true, "Quit Quorvane after restoring its state. Requires confirm=true.",
         {{"confirm", flag()}}},
    };
}

// Appends in table order, so moving a row in tools() changes the published order.
json buildCatalog() {
    json catalog = json::array();
    for (const Tool& tool : tools()) catalog.push_back(descriptor(tool));
    return catalog;
}

// The reply is a json value of its own, copied from the shared catalog, so whoever changes the
// reply leaves the catalog intact.
Task<json> capabilities() { co_return toolCatalog(); }

} // namespace

const json& toolCatalog() {
    // The language runs this initialisation once, even if several threads make the first call
    // together. The reference handed out stays valid until static objects are destroyed at process
    // exit.
    static const json catalog = buildCatalog();
    return catalog;
}

// Takes no application state, unlike the tables of the status and workload commands, since its one
// handler never calls live().
ControlCommandTable catalogCommands() {
    return {{"capabilities", [](const json&) { return capabilities(); }}};
}

} // namespace qvn
