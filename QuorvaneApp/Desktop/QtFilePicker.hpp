#pragma once
// The open panel as Qt's own (non-native) file dialog: titled "Choose
// Files", with the message "Choose files to give to the agent." above the
// list and the caller's button title. It opens with open(), window-modal and
// without an event loop of its own, and the pick resumes on the main
// executor when the dialog closes (a dialog destroyed unanswered counts as
// cancelled). With folders allowed, files and folders can be chosen together.

#include "QuorvaneApp/State/Files/FilePicker.hpp"
#include "QVNCore/Async/MainExecutor.hpp"

namespace qvn {

class QtFilePicker final : public FilePicker {
public:
    explicit QtFilePicker(MainExecutor& executor) : executor_(executor) {}

protected:
    Task<std::vector<std::string>> choose(FilePickRequest request) override;

private:
    MainExecutor& executor_;
};

} // namespace qvn
