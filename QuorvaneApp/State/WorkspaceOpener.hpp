#pragma once
// What the views ask of the desktop's workspace beyond the apps: show a
// file or folder in the file manager, and open a web address in the default
// browser. Only https addresses are opened: every address the app links to
// is one, and anything else that reaches here (a server's answer) is
// refused rather than handed to whatever handles its scheme. The shell's
// form talks to the desktop; the recording form here only remembers, for
// tests and for runs without a desktop. Main executor only.

#include <string>
#include <string_view>
#include <vector>

namespace qvn {

// An absolute https address with a host.
bool isOpenableAddress(std::string_view url);

class WorkspaceOpener {
public:
    virtual ~WorkspaceOpener() = default;

    // The path as given; a path that no longer exists is the desktop's to
    // answer.
    virtual void reveal(const std::string& path) = 0;
    // False, and nothing opened, for an address that is not openable.
    bool openURL(const std::string& url);

protected:
    virtual void openAddress(const std::string& url) = 0;
};

class RecordingWorkspaceOpener final : public WorkspaceOpener {
public:
    void reveal(const std::string& path) override { revealed.push_back(path); }

    // Oldest first.
    std::vector<std::string> revealed;
    std::vector<std::string> opened;

protected:
    void openAddress(const std::string& url) override { opened.push_back(url); }
};

} // namespace qvn
