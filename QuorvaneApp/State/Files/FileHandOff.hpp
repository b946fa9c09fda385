#pragma once
// The status menu's Files entries: the clipboard's paths, or files picked in
// the open panel, put on the clipboard as text, with a banner that says how
// it went. Main executor only.

#include "QVNCore/Async/Task.hpp"

#include <memory>

namespace qvn {

class AppContext;

// Copies the clipboard's file, image and text paths back as text.
void copyClipboardPaths(AppContext& context);

// Awaits the picker (several files, no folders, "Use Files") and copies the
// chosen paths; a cancelled pick shows no banner. Ends without acting once
// the context is gone.
Task<void> pickFilesAndCopy(std::weak_ptr<AppContext> context);

} // namespace qvn
