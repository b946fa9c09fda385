#pragma once
// Turns one control request line into one reply line: decodes the envelope
// {"id", "command", "args"}, runs the command's row of the dispatch table on
// the main executor and answers {"id", "ok", "result" | "error"}. It never
// fails: every failure becomes a reply with ok false.

#include "QVNCore/Async/Executor.hpp"
#include "QVNCore/Async/Task.hpp"

#include <nlohmann/json_fwd.hpp>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qvn {

// A command: takes the request's args object (always an object) and returns
// a JSON object or array, or throws (ControlFailure for a stated code).
using ControlCommand = std::function<Task<nlohmann::json>(const nlohmann::json& args)>;
using ControlCommandTable = std::map<std::string, ControlCommand, std::less<>>;

class AppControlAPI {
public:
    // `quit` starts the application's quit sequence; `commands` are the rows
    // besides app.quit.
    AppControlAPI(Executor& mainExecutor, std::function<void()> quit, ControlCommandTable commands = {});

    // Runs on the main executor (the server spawns it there).
    Task<std::string> handle(std::string request);

    // What to answer a request whose command is still running when the
    // server's wait ends: nothing for the commands that wait on the user or
    // on a long removal (disk.delete, disk.purge, files.pick), which are
    // answered whenever they end; for any other, the failure "still_running"
    // saying the command goes on. Safe on any thread.
    static std::optional<std::string> overdue(const std::string& request);

    // Commands that wait on the user or on a long removal running at once;
    // one more is refused with the failure "busy". Each may hold a worker of
    // the shared pool or an open dialog for as long as the user takes.
    static constexpr int kLongCommandsAtOnce = 4;

    // Throws ControlFailure "unknown_command" for a name without a row.
    Task<nlohmann::json> dispatch(std::string command, nlohmann::json args);

    // The compact reply. A result JSON cannot carry (a non-finite number)
    // turns the reply into the failure "failed"; invalid UTF-8 in a text is
    // replaced, never thrown.
    static std::string reply(std::string_view id, bool ok, std::optional<nlohmann::json> result,
                             std::optional<nlohmann::json> error);

private:
    Task<nlohmann::json> quit(const nlohmann::json& args);

    Executor& mainExecutor_;
    std::function<void()> quitHook_;
    ControlCommandTable commands_;
    // Shared with the running long commands, whose frames may end on
    // another thread after this is gone (when the executor drops them).
    std::shared_ptr<std::atomic<int>> longRunning_ = std::make_shared<std::atomic<int>>(0);
};

} // namespace qvn
