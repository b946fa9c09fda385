// The memory_pressure of the platform root: "-Q" prints only the system-wide
// free percentage, no arguments print the page statistics before it, as
// macOS does. The percentage is MemAvailable out of MemTotal.
//
// State in var/memory_pressure.json, all optional:
//   {"freePercentage": n,     printed in place of the machine's figure
//    "delaySeconds": s,       wait before answering
//    "failWith": "text"}      print the text on standard error, exit 1
// The knobs let tests make a run slow, fail or report a chosen figure.

#include "platform/PlatformRoot.hpp"
#include "platform/StandInState.hpp"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>

namespace {

using Meminfo = std::map<std::string, std::uint64_t>; // KiB by field name

Meminfo readMeminfo() {
    Meminfo fields;
    std::ifstream file("/proc/meminfo");
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream words(line);
        std::string name;
        std::uint64_t kibibytes = 0;
        if (words >> name >> kibibytes && name.ends_with(':')) fields[name.substr(0, name.size() - 1)] = kibibytes;
    }
    return fields;
}

std::string number(double value) {
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::string(digits, end);
}

std::string number(std::uint64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::string(digits, end);
}

std::optional<double> machineFreePercentage(const Meminfo& meminfo) {
    const auto total = meminfo.find("MemTotal");
    const auto available = meminfo.find("MemAvailable");
    if (total == meminfo.end() || available == meminfo.end() || total->second == 0) return std::nullopt;
    // macOS prints whole percent.
    return static_cast<double>(available->second * 100 / total->second);
}

std::optional<double> freePercentage(const nlohmann::json& state, const Meminfo& meminfo) {
    const auto stored = state.find("freePercentage");
    if (stored != state.end() && stored->is_number()) return stored->get<double>();
    return machineFreePercentage(meminfo);
}

void printStatistics(const Meminfo& meminfo) {
    const std::uint64_t pageSize = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const auto pages = [&](const char* field) {
        const auto found = meminfo.find(field);
        return number(found == meminfo.end() ? 0 : found->second * 1024 / pageSize);
    };
    const auto total = meminfo.find("MemTotal");
    const std::uint64_t totalBytes = total == meminfo.end() ? 0 : total->second * 1024;
    std::cout << "The system has " << number(totalBytes) << " (" << number(totalBytes / pageSize)
              << " pages with a page size of " << number(pageSize) << ").\n\n"
              << "Stats: \n"
              << "Pages free: " << pages("MemFree") << " \n"
              << "Pages active: " << pages("Active") << " \n"
              << "Pages inactive: " << pages("Inactive") << " \n\n";
}

bool applyDelayAndFailure(const nlohmann::json& state) {
    const auto delay = state.value("delaySeconds", 0.0);
    if (delay > 0) std::this_thread::sleep_for(std::chrono::duration<double>(delay));
    const auto failure = state.find("failWith");
    if (failure == state.end() || !failure->is_string()) return false;
    std::cerr << failure->get<std::string>() << '\n';
    return true;
}

int usage() {
    std::cerr << "Usage: memory_pressure [-Q]\n";
    return 1;
}

int run(int argc, char** argv) {
    const bool quiet = argc == 2 && std::string(argv[1]) == "-Q";
    if (argc > 1 && !quiet) return usage();
    const auto state = qvn::platform::StandInState(qvn::platform::platformRoot(), "memory_pressure").read();
    if (applyDelayAndFailure(state)) return 1;
    const auto meminfo = readMeminfo();
    const auto percentage = freePercentage(state, meminfo);
    if (!percentage) {
        std::cerr << "memory_pressure: cannot read the memory statistics\n";
        return 1;
    }
    if (!quiet) printStatistics(meminfo);
    std::cout << "System-wide memory free percentage: " << number(*percentage) << "%\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::system_error& error) {
        std::cerr << "memory_pressure: " << error.what() << '\n';
        return 1;
    }
}
