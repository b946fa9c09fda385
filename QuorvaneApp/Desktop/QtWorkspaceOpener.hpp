#pragma once
// The workspace opener on a Linux desktop. Revealing asks the file manager
// over the session bus (org.freedesktop.FileManager1.ShowItems) to show the
// item selected; without a bus, or when no file manager answers, the
// folder that holds the item is opened instead. Addresses go to the
// default browser through QDesktopServices. Nothing waits for the desktop.

#include "QuorvaneApp/State/WorkspaceOpener.hpp"

namespace qvn {

class QtWorkspaceOpener final : public WorkspaceOpener {
public:
    void reveal(const std::string& path) override;

protected:
    void openAddress(const std::string& url) override;
};

} // namespace qvn
