/*
 * Lays out an app bundle on disk and starts its executable as a live child process. The
 * constructor fixes the resolved paths; both launch methods go through started(), which compares
 * the executable path with what /proc reports and so returns only when the right program runs.
 */
#include "support/FakeAppBundle.hpp"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <random>
#include <stdexcept>

namespace qvn::testing {

namespace fs = std::filesystem;

FakeAppBundle::FakeAppBundle(const fs::path& folder, const std::string& name,
                             const std::optional<std::string>& infoEntries, const std::string& executable,
                             const fs::path& program) {
    const fs::path bundle = folder / (name + ".app");
    fs::create_directories(bundle / "Contents" / "MacOS");
    // canonical() needs an existing path, hence after the folders are made.
    path_ = fs::canonical(bundle);
    executable_ = path_ / "Contents" / "MacOS" / (executable.empty() ? name : executable);
    fs::copy_file(fs::canonical(program), executable_);
    if (!infoEntries) return;
    std::ofstream plist(path_ / "Contents" / "Info.plist");
    plist << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
             "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
             "<plist version=\"1.0\">\n<dict>\n"
          << *infoEntries << "\n</dict>\n</plist>\n";
    // Flushed here because the stream's destructor would swallow a write error.
    if (!plist.flush()) throw std::runtime_error("could not write " + (path_ / "Contents/Info.plist").string());
}

std::unique_ptr<ChildGroup> FakeAppBundle::launch(const std::vector<std::string>& arguments,
                                                  std::optional<std::vector<std::string>> environment) const {
    std::vector<std::string> argv{executable_.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return started(std::move(argv), std::move(environment));
}

// An ignored signal stays ignored across exec.
std::unique_ptr<ChildGroup> FakeAppBundle::launchIgnoringSigterm() const {
    // The word after the script becomes $0, so the shell replaces itself with the bundle's
    // executable and keeps the pid that ChildGroup knows.
    return started({"/bin/sh", "-c", "trap '' TERM; exec \"$0\" 30", executable_.string()});
}

std::unique_ptr<ChildGroup> FakeAppBundle::started(std::vector<std::string> argv,
                                                   std::optional<std::vector<std::string>> environment) const {
    auto child = std::make_unique<ChildGroup>(std::move(argv), std::move(environment));
    const std::string exe = "/proc/" + std::to_string(child->pid()) + "/exe";
    // Until exec is done the link names the program before it: the test itself, or /bin/sh. A
    // failed read gives an empty path, which never matches, so polling goes on.
    const bool running = waitUntil([&] {
        std::error_code error;
        return fs::read_symlink(exe, error) == executable_;
    });
    // Unwinding destroys `child`, which kills the group.
    if (!running) throw std::runtime_error("the fake app never ran " + executable_.string());
    return child;
}

std::string uniqueSuffix() {
    // The counter separates calls within a process, the pid separates processes running at once,
    // and the random part covers a pid used again later. The third call in process 4120 may give
    // "4120x3x53817".
    static std::atomic<int> counter{0};
    std::random_device random;
    return std::to_string(::getpid()) + "x" + std::to_string(++counter) + "x" + std::to_string(random() % 1000000);
}

// Nothing is escaped: characters special to XML must arrive already escaped.
std::string plistText(const std::string& key, const std::string& value) {
    return "<key>" + key + "</key><string>" + value + "</string>";
}

std::string plistTrue(const std::string& key) { return "<key>" + key + "</key><true/>"; }

} // namespace qvn::testing
