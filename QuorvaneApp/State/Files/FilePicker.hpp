#pragma once
// The open panel through which the user picks files to hand to an agent.
// The shell's form shows a dialog and resumes the caller once it closes, so
// no event loop runs inside the caller; the scripted form here answers at
// once, for tests and for runs without a display. Main executor only.

#include "QVNCore/Async/Task.hpp"

#include <string>
#include <vector>

namespace qvn {

// The button title when a caller names none.
inline constexpr const char* kDefaultPickPrompt = "Use Files";

struct FilePickRequest {
    bool multiple = true;
    // Folders can be chosen too, beside files.
    bool directories = false;
    // The title of the button that confirms the choice.
    std::string prompt;

    bool operator==(const FilePickRequest&) const = default;
};

class FilePicker {
public:
    virtual ~FilePicker() = default;

    // The standardized paths of the chosen items in the panel's order, each
    // once; empty when the user cancelled. The caller keeps the picker alive
    // until this ends.
    Task<std::vector<std::string>> pickFiles(bool multiple, bool directories, std::string prompt);

protected:
    // The paths as the panel gives them.
    virtual Task<std::vector<std::string>> choose(FilePickRequest request) = 0;
};

class ScriptedFilePicker final : public FilePicker {
public:
    // What every pick answers; empty, as at first, is a cancelled pick.
    std::vector<std::string> answer;
    // Every request, oldest first.
    std::vector<FilePickRequest> requests;

protected:
    Task<std::vector<std::string>> choose(FilePickRequest request) override;
};

} // namespace qvn
