/*
 * Puts file paths on the clipboard as text and reports the result in a banner. The paths come
 * either from what the clipboard already holds or from the file picker, and both routes end in
 * copyWithBanner, so their messages match. The picker route is a coroutine that looks the context
 * up again after its wait.
 */
#include "QuorvaneApp/State/Files/FileHandOff.hpp"

#include "QuorvaneApp/State/AppContext.hpp"
#include "QuorvaneApp/State/Files/ClipboardPaths.hpp"
#include "QuorvaneApp/State/Files/FilePicker.hpp"
#include "QVNCore/Support/Text.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace qvn {
namespace {

void copyWithBanner(AppContext& context, const std::vector<std::string>& paths) {
    if (copyPathsToClipboard(context.pasteboard(), paths)) {
        context.showBanner("Copied " + decimalText(static_cast<std::int64_t>(paths.size())) + " path(s) to the clipboard.",
                           Tone::info);
    } else {
        context.showBanner("Could not write the paths to the clipboard.", Tone::error);
    }
}

} // namespace

void copyClipboardPaths(AppContext& context) {
    const std::vector<std::string> paths = readClipboardPaths(context.pasteboard()).joined();
    if (paths.empty()) {
        context.showBanner("No files, images or paths on the clipboard.", Tone::error);
        return;
    }
    copyWithBanner(context, paths);
}

Task<void> pickFilesAndCopy(std::weak_ptr<AppContext> weak) {
    std::shared_ptr<FilePicker> picker;
    if (const auto context = weak.lock()) {
        picker = context->filePicker();
    } else {
        co_return;
    }
    // The picker is held across the wait, the context only weakly.
    Task<std::vector<std::string>> picking = picker->pickFiles(true, false, kDefaultPickPrompt);
    const std::vector<std::string> paths = co_await std::move(picking);
    // The context can be destroyed while the panel is open, so the weak pointer is locked a second
    // time before the context is used.
    const auto after = weak.lock();
    if (!after || paths.empty()) co_return;
    copyWithBanner(*after, paths);
}

} // namespace qvn
