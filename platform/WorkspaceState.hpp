#pragma once
// The workspace's simulated desktop state in the platform root's
// var/workspace.json: the frontmost pid (with the turn of the activation
// that put it there, in "frontTurn", and the pid that took that turn, in
// "frontTurnApp", which stays when the front is cleared), the hidden pids
// (each with the turn
// of the hide that put it there, in "hiddenTurns") and the latest requests
// made of the workspace.

#include "platform/StandInState.hpp"
#include "platform/Workspace.hpp"

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace qvn::platform {

class WorkspaceState {
public:
    // Written without syncing: a desktop's state lives no longer than its
    // session, the window manager's next activation writes it anew, and a
    // file a power loss left torn reads as an empty desktop.
    explicit WorkspaceState(const std::filesystem::path& root) : file_(root, "workspace", FileSync::none) {}
    // In the current platform root.
    static WorkspaceState current();

    const std::filesystem::path& path() const { return file_.path(); }

    // "frontmost" when it holds a pid above 0.
    std::optional<pid_t> frontmost() const;
    // The pids in "hidden" that are above 0.
    std::set<pid_t> hidden() const;
    bool isHidden(pid_t pid) const { return hidden().contains(pid); }
    // The hidden pids, each with the turn of the hide that put it there (0
    // when none was counted): an app shown and hidden again between two
    // reads reads as hidden anew.
    std::map<pid_t, std::int64_t> hiddenTurns() const;

    // Both, from one reading of the file, with the turn of the last
    // activation (one more for each app that came to the front) and the app
    // that came to the front then, whether or not it still is.
    struct Reading {
        std::optional<pid_t> frontmost;
        std::map<pid_t, std::int64_t> hiddenTurns;
        std::int64_t frontTurn = 0;
        std::optional<pid_t> frontTurnApp;
        bool operator==(const Reading&) const = default;
    };
    Reading read() const;

    // An app in front is not hidden: it leaves "hidden" with the same write.
    // Naming the app already in front (and shown) again changes nothing.
    void setFrontmost(pid_t pid) const;
    // Something that is no app is in front (a window of a plain program).
    void clearFrontmost() const;
    // Hiding the frontmost app leaves no app in front.
    void setHidden(pid_t pid, bool hidden) const;
    // Appends to "requests", which keeps the latest hundred.
    void record(const std::string& action, const RunningApplication& app, bool signalled) const;

private:
    StandInState file_;
};

} // namespace qvn::platform
