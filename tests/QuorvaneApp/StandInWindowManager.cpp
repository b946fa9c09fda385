/*
 * Runs the test window manager as a child process and learns what it did from the report file it
 * writes. Construction starts the process and then waits for the "ready" line. Each later question
 * reads the whole report again and counts matching lines, so answers keep up with the running
 * process.
 */
#include "StandInWindowManager.hpp"

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace qvn::testing {

namespace {

std::vector<std::string> command(StandInWindowManager::Kind kind, const std::filesystem::path& report) {
    std::vector<std::string> words{QVN_TEST_WINDOW_MANAGER, "--report", report.string()};
    if (kind == StandInWindowManager::Kind::minimising) words.emplace_back("--minimise");
    if (kind == StandInWindowManager::Kind::withoutMinimise) words.emplace_back("--no-minimise");
    if (kind == StandInWindowManager::Kind::minimisingUnlisted) words.emplace_back("--minimise-unlisted");
    return words;
}

} // namespace

// The folder is declared before the process, so it exists when the command line is built and
// outlives the process on destruction.
StandInWindowManager::StandInWindowManager(Kind kind)
    : process_(std::make_unique<ChildGroup>(command(kind, folder_ / "report"), std::nullopt, folder_ / "errors")) {
    waitUntil([&] { return ready(); });
}

// This sends the signal and returns at once; waitForExit() is what waits for the end.
void StandInWindowManager::end() const { ::kill(process_->pid(), SIGUSR1); }

// Whole lines are compared, so "managed 12" does not count a line "managed 123".
int StandInWindowManager::times(const std::string& line) const {
    return static_cast<int>(std::ranges::count(lines(), line));
}

std::vector<std::string> StandInWindowManager::lines() const {
    // A report not yet written reads as no lines, which makes ready() false while the process
    // starts.
    std::ifstream file(folder_ / "report");
    std::vector<std::string> result;
    for (std::string line; std::getline(file, line);) result.push_back(line);
    return result;
}

} // namespace qvn::testing
