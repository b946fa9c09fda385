// The taskpolicy of the platform root, for running processes only ("-p pid").
// The background band is Linux's idle scheduling class, which the process
// readers report as the background priority: -b moves every thread of the
// process into it, -B moves them back to the normal class. Throughput and
// latency tiers have no Linux counterpart; they are checked and accepted.

#include <dirent.h>
#include <sched.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

enum class Band { unchanged, background, normal };

struct Request {
    Band band = Band::unchanged;
    pid_t pid = 0;
};

constexpr const char* kUsage = "usage: taskpolicy [-b | -B] [-t tier] [-l tier] -p pid";
constexpr int kHighestTier = 5;

std::optional<int> wholeNumber(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<Request> refuse(const std::string& problem) {
    std::cerr << "taskpolicy: " << problem << '\n' << kUsage << '\n';
    return std::nullopt;
}

bool setBand(Request& request, Band band) {
    if (request.band != Band::unchanged && request.band != band) return false;
    request.band = band;
    return true;
}

std::optional<Request> parse(int argc, char** argv) {
    Request request;
    bool havePid = false;
    for (int at = 1; at < argc; ++at) {
        const std::string_view option = argv[at];
        if (option == "-b" || option == "-B") {
            if (!setBand(request, option == "-b" ? Band::background : Band::normal)) {
                return refuse("-b and -B exclude each other");
            }
            continue;
        }
        if (option != "-t" && option != "-l" && option != "-p") return refuse("unknown option " + std::string(option));
        if (at + 1 >= argc) return refuse("option " + std::string(option) + " needs a value");
        const std::string_view text = argv[++at];
        const std::optional<int> value = wholeNumber(text);
        if (option == "-p") {
            if (!value || *value <= 0) return refuse("invalid pid " + std::string(text));
            request.pid = *value;
            havePid = true;
        } else if (!value || *value < 0 || *value > kHighestTier) {
            return refuse("invalid tier " + std::string(text));
        }
    }
    if (!havePid) return refuse("a pid is required");
    return request;
}

std::vector<pid_t> threadsOf(pid_t pid) {
    std::vector<pid_t> threads;
    const std::string folder = "/proc/" + std::to_string(pid) + "/task";
    DIR* tasks = ::opendir(folder.c_str());
    if (tasks == nullptr) return threads;
    while (const dirent* entry = ::readdir(tasks)) {
        if (const auto tid = wholeNumber(entry->d_name); tid && *tid != pid) threads.push_back(*tid);
    }
    ::closedir(tasks);
    return threads;
}

// Real-time threads keep their class when a process leaves the background.
int targetPolicy(Band band, int current) {
    if (band == Band::background) return SCHED_IDLE;
    return current == SCHED_IDLE ? SCHED_OTHER : current;
}

// 0, or the errno of the failed call.
int moveThread(pid_t tid, Band band) {
    const int current = ::sched_getscheduler(tid);
    if (current < 0) return errno;
    const int target = targetPolicy(band, current & ~SCHED_RESET_ON_FORK);
    if (target == (current & ~SCHED_RESET_ON_FORK)) return 0;
    const sched_param parameters{};
    return ::sched_setscheduler(tid, target, &parameters) == 0 ? 0 : errno;
}

int apply(const Request& request) {
    if (request.band == Band::unchanged) return 0;
    // Init belongs to this machine, never to the system under test.
    const int error = request.pid == 1 ? EPERM : moveThread(request.pid, request.band);
    if (error != 0) {
        const char* description = ::strerrordesc_np(error);
        std::cerr << "taskpolicy: pid " << request.pid << ": " << (description != nullptr ? description : "failed")
                  << '\n';
        return 1;
    }
    // Threads that end meanwhile need no change.
    for (const pid_t tid : threadsOf(request.pid)) moveThread(tid, request.band);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<Request> request = parse(argc, argv);
    if (!request) return 64;
    return apply(*request);
}
