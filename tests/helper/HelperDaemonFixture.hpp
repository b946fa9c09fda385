#pragma once
// Tests of the real qvn-helper binary: each starts its own daemons on a
// private socket in the test's temporary folder, with the test's platform
// root and home folder.

#include "HelperDaemonProcess.hpp"

#include "QVNCore/KeepAwake/HelperProtocol.hpp"
#include "support/PlatformFixture.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qvn {

namespace fs = std::filesystem;
using testing::HelperDaemonProcess;

class HelperDaemon : public testing::PlatformFixture {
protected:
    fs::path base() const { return root().parent_path(); }
    fs::path socketPath() const { return base() / "helper.sock"; }

    std::unique_ptr<HelperDaemonProcess> start(std::vector<std::string> arguments) {
        const auto log = base() / ("helper-" + std::to_string(++started_) + ".err");
        return std::make_unique<HelperDaemonProcess>(std::move(arguments), log);
    }

    std::unique_ptr<HelperDaemonProcess> serve() {
        auto daemon = start({"--socket", socketPath().string()});
        EXPECT_TRUE(daemon->waitUntilListening()) << daemon->errorOutput();
        return daemon;
    }

    void allowPmset() const {
        writeRootFile("etc/sudoers.d/quorvane-app-native-pmset",
                      std::string(::getpwuid(::getuid())->pw_name) + " ALL=(ALL) NOPASSWD: /usr/bin/pmset\n");
    }

    void setKnobs(const nlohmann::json& knobs) const {
        writeRootFile("var/pmset.json", nlohmann::json{{"knobs", knobs}}.dump());
    }

    std::string ask(const std::string& request) const { return testing::exchange(socketPath(), request); }

    // Processes started from the platform root (sudo, pmset) still alive.
    std::vector<pid_t> standInProcesses() const {
        std::vector<pid_t> found;
        for (const auto& entry : fs::directory_iterator("/proc")) {
            std::error_code error;
            const auto executable = fs::read_symlink(entry.path() / "exe", error);
            if (!error && executable.string().starts_with(root().string())) {
                found.push_back(std::stoi(entry.path().filename().string()));
            }
        }
        return found;
    }

    static std::string readText(const fs::path& path) {
        std::ifstream stream(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    }

    std::string standInLine() const { return "[qvn-helper] stand-ins from " + root().string() + "\n"; }

    static ino_t inodeOf(const fs::path& path) {
        struct stat status{};
        return ::lstat(path.c_str(), &status) == 0 ? status.st_ino : 0;
    }

private:
    int started_ = 0;
};

// Uses the shared default socket and the pid file in HOME: never beside
// another DefaultSocket test, and never while a helper the user started
// serves that socket.
class HelperDaemonDefaultSocket : public HelperDaemon {
protected:
    static constexpr const char* kDefaultPath = kHelperDefaultSocketPath;

    void SetUp() override {
        HelperDaemon::SetUp();
        if (somethingAnswers()) {
            GTEST_SKIP() << "a helper already answers on " << kDefaultPath << "; it is left serving";
        }
    }

private:
    static bool somethingAnswers() {
        try {
            testing::exchange(kDefaultPath, "");
            return true;
        } catch (const std::runtime_error&) {
            return false;
        }
    }
};

} // namespace qvn
