/*
 * Implements three control commands as coroutines that look up the application state, run a
 * clipboard or file panel operation and reply with the paths involved. Arguments are held by
 * value, because a coroutine can outlive the caller's object. The state comes in through a weak
 * pointer, so a command waiting on the panel doesn't keep it alive.
 */
#include "QuorvaneApp/State/Control/FileCommands.hpp"

#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/State/Control/ControlFailure.hpp"
#include "QuorvaneApp/State/Control/LiveState.hpp"
#include "QuorvaneApp/State/Files/ClipboardPaths.hpp"
#include "QuorvaneApp/State/Files/FilePicker.hpp"
#include "QVNCore/Support/Text.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace qvn {
namespace {

using nlohmann::json;

Task<json> clipboard(std::weak_ptr<AppState> weak, json args) {
    const auto state = live(weak);
    Pasteboard& pasteboard = state->context().pasteboard();
    const ClipboardPaths found = readClipboardPaths(pasteboard);
    const std::vector<std::string> paths = found.joined();
    // An empty list is not copied, which leaves what the user has on the clipboard in place.
    const bool copied = optionalFlag(args, "copy", false) && !paths.empty() &&
                        copyPathsToClipboard(pasteboard, paths);
    co_return json{{"files", found.files},
                   {"images", found.images},
                   {"text_paths", found.textPaths},
                   {"paths", paths},
                   {"copied", copied}};
}

// A string trimmed of blanks at both ends, unless that leaves nothing.
std::string pickPrompt(const json& prompt) {
    const std::string trimmed = prompt.is_string() ? trimWhitespaceAndNewlines(prompt.get<std::string>()) : "";
    return trimmed.empty() ? kDefaultPickPrompt : trimmed;
}

// The state is held only weakly while the panel is open; the choice is
// copied even when the caller stopped waiting for the reply.
Task<json> pick(std::weak_ptr<AppState> weak, json args) {
    const bool multiple = optionalFlag(args, "multiple", true);
    const bool directories = optionalFlag(args, "directories", false);
    const bool copy = optionalFlag(args, "copy", false);
    // The picker is held by its own shared pointer in the coroutine, so it outlives the wait even
    // if the state goes away.
    const std::shared_ptr<FilePicker> picker = live(weak)->context().filePicker();
    Task<std::vector<std::string>> picking =
        picker->pickFiles(multiple, directories, pickPrompt(controlArgument(args, "prompt")));
    const std::vector<std::string> paths = co_await std::move(picking);
    // The state is looked up again after the wait, and just when there is something to copy; a
    // cancelled panel leaves the clipboard alone.
    const bool copied = copy && !paths.empty() && copyPathsToClipboard(live(weak)->context().pasteboard(), paths);
    co_return json{{"paths", paths}, {"cancelled", paths.empty()}, {"copied", copied}};
}

std::vector<std::string> requirePathList(const json& paths) {
    // The emptiness test is needed because all_of is true for an empty array.
    const bool strings = paths.is_array() && !paths.empty() &&
                         std::all_of(paths.begin(), paths.end(), [](const json& path) { return path.is_string(); });
    if (!strings) throw ControlFailure("bad_request", "paths must be a non-empty array of strings.");
    return paths.get<std::vector<std::string>>();
}

Task<json> copyPaths(std::weak_ptr<AppState> weak, json args) {
    const std::vector<std::string> paths = nonBlankPaths(requirePathList(controlArgument(args, "paths")));
    // A list such as [""] passes the first check as an array of strings, so the list is tested
    // again after filtering. count in the reply is that of the filtered list.
    if (paths.empty()) throw ControlFailure("bad_request", "paths must contain at least one non-empty path.");
    const bool copied = copyPathsToClipboard(live(weak)->context().pasteboard(), paths);
    co_return json{{"copied", copied}, {"count", static_cast<std::int64_t>(paths.size())}};
}

} // namespace

ControlCommandTable fileCommands(const std::weak_ptr<AppState>& state) {
    // `state` is captured by copy, so the rows stay valid after the caller's reference is gone.
    return {
        {"files.clipboard", [state](const json& args) { return clipboard(state, args); }},
        {"files.pick", [state](const json& args) { return pick(state, args); }},
        {"files.copy_paths", [state](const json& args) { return copyPaths(state, args); }},
    };
}

} // namespace qvn
