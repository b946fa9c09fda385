// The caffeinate of the platform root: holds power assertions in the
// platform's registry, named "caffeinate command-line tool", for as long as
// it runs, so that they show in "pmset -g assertions" and among the sleep
// blockers. The assertions go with the process, however it ends.
//
//   caffeinate [-dims] [-t seconds] [-w pid] [utility [argument...]]
//
// -d, -i, -m and -s hold the display, idle-sleep, disk and system
// assertions (-i when none is given). It runs until the utility ends (its
// status is caffeinate's), the pid ends, the seconds pass, or a signal ends
// it.

#include "platform/PowerAssertions.hpp"
#include "platform/Posix.hpp"
#include "platform/Spawn.hpp"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr std::string_view kAssertionName = "caffeinate command-line tool";
constexpr const char* kUsage = "usage: caffeinate [-dims] [-t timeout] [-w pid] [utility arguments...]";

struct Request {
    std::vector<std::string> types;
    std::optional<long> seconds;
    std::optional<pid_t> waitFor;
    std::vector<std::string> utility;
};

template <typename Number>
std::optional<Number> number(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

bool takeFlags(std::string_view flags, Request& request) {
    for (const char flag : flags) {
        switch (flag) {
        case 'd': request.types.emplace_back("PreventUserIdleDisplaySleep"); break;
        case 'i': request.types.emplace_back("PreventUserIdleSystemSleep"); break;
        case 'm': request.types.emplace_back("PreventDiskIdle"); break;
        case 's': request.types.emplace_back("PreventSystemSleep"); break;
        default: return false;
        }
    }
    return true;
}

std::optional<Request> parse(int argc, char** argv) {
    Request request;
    int at = 1;
    for (; at < argc && argv[at][0] == '-' && argv[at][1] != '\0'; ++at) {
        const std::string_view option = argv[at];
        if (option == "-t" || option == "-w") {
            if (++at == argc) return std::nullopt;
            if (option == "-t") {
                request.seconds = number<long>(argv[at]);
                if (!request.seconds) return std::nullopt;
            } else {
                request.waitFor = number<pid_t>(argv[at]);
                if (!request.waitFor) return std::nullopt;
            }
        } else if (!takeFlags(option.substr(1), request)) {
            return std::nullopt;
        }
    }
    for (; at < argc; ++at) request.utility.emplace_back(argv[at]);
    if (request.types.empty()) request.types.emplace_back("PreventUserIdleSystemSleep");
    return request;
}

bool processRuns(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

int runUtility(const std::vector<std::string>& utility) {
    try {
        const pid_t child = qvn::platform::spawnProcess({utility.front(), {utility.begin() + 1, utility.end()}, {}});
        // As the shell reports it: 128 + n for a child ended by signal n.
        return qvn::platform::waitForExit(child).value_or(qvn::platform::ExitStatus{}).shellCode();
    } catch (const qvn::platform::SpawnError& error) {
        std::cerr << "caffeinate: " << error.what() << '\n';
        return 1;
    }
}

void waitUntilDone(const Request& request) {
    const auto deadline = request.seconds ? std::optional(std::chrono::steady_clock::now() +
                                                          std::chrono::seconds(*request.seconds))
                                          : std::nullopt;
    while (!deadline || std::chrono::steady_clock::now() < deadline) {
        if (request.waitFor && !processRuns(*request.waitFor)) return;
        std::this_thread::sleep_for(100ms);
    }
}

} // namespace

int main(int argc, char** argv) {
    const auto request = parse(argc, argv);
    if (!request) {
        std::cerr << kUsage << '\n';
        return 1;
    }
    for (const std::string& type : request->types) {
        qvn::platform::IOPMAssertionID id = 0;
        if (qvn::platform::IOPMAssertionCreateWithName(type, qvn::platform::kIOPMAssertionLevelOn, kAssertionName,
                                                       &id) != qvn::platform::kIOReturnSuccess) {
            std::cerr << "caffeinate: could not create the assertion " << type << '\n';
            return 1;
        }
    }
    if (!request->utility.empty()) return runUtility(request->utility);
    waitUntilDone(*request);
    return 0;
}
