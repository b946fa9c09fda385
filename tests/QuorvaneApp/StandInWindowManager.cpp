#include "StandInWindowManager.hpp"

#include <signal.h>

#include <algorithm>
#include <fstream>

namespace qvn::testing {

StandInWindowManager::StandInWindowManager()
    : process_(std::make_unique<ChildGroup>(
          std::vector<std::string>{QVN_TEST_WINDOW_MANAGER, "--report", (folder_ / "report").string()},
          std::nullopt, folder_ / "errors")) {
    waitUntil([&] { return ready(); });
}

void StandInWindowManager::end() const { ::kill(process_->pid(), SIGUSR1); }

bool StandInWindowManager::said(const std::string& line) const {
    const std::vector<std::string> all = lines();
    return std::ranges::find(all, line) != all.end();
}

std::vector<std::string> StandInWindowManager::lines() const {
    std::ifstream file(folder_ / "report");
    std::vector<std::string> result;
    for (std::string line; std::getline(file, line);) result.push_back(line);
    return result;
}

} // namespace qvn::testing
