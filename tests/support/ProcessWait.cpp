/*
 * Watches processes through /proc and files by polling, with a steady clock so that changes to the
 * system time don't move a deadline. The waits for a stop, an end or a pid file all go through
 * waitUntil, which sleeps between looks; stepUntil leaves the waiting to its step.
 */
#include "support/ProcessWait.hpp"

#include <signal.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>

namespace qvn::testing {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(10);

std::optional<std::string> readWhole(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// The state letter of a stat file of /proc.
std::optional<char> stateIn(const std::filesystem::path& statFile) {
    const auto stat = readWhole(statFile);
    // The command name in parentheses may itself hold ")" and blanks.
    if (!stat) return std::nullopt;
    // In "12 (a) b) S 1" the last ")" is at 8, so the state is at 10; the first one would give
    // "b".
    const auto close = stat->rfind(')');
    if (close == std::string::npos || close + 2 >= stat->size()) return std::nullopt;
    return (*stat)[close + 2];
}

bool everyThreadStopped(pid_t pid) {
    std::error_code error;
    std::filesystem::directory_iterator threads("/proc/" + std::to_string(pid) + "/task", error);
    if (error) return false;
    for (const auto& thread : threads) {
        // A thread that ended after the listing has no state and counts as not stopped; the next
        // poll lists the threads afresh.
        if (stateIn(thread.path() / "stat") != 'T') return false;
    }
    return true;
}

} // namespace

std::optional<char> processState(pid_t pid) { return stateIn("/proc/" + std::to_string(pid) + "/stat"); }

bool isGone(pid_t pid) {
    const auto state = processState(pid);
    return !state || *state == 'Z' || *state == 'X';
}

bool stopProcess(pid_t pid, std::chrono::milliseconds limit) {
    return ::kill(pid, SIGSTOP) == 0 && waitUntil([pid] { return everyThreadStopped(pid); }, limit);
}

bool waitUntilGone(pid_t pid, std::chrono::milliseconds limit) {
    return waitUntil([pid] { return isGone(pid); }, limit);
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        // One last look, as the condition may have come true since the check above. Even a limit
        // of zero thus asks at least once.
        if (std::chrono::steady_clock::now() >= deadline) return condition();
        std::this_thread::sleep_for(kPollInterval);
    }
    return true;
}

bool stepUntil(const std::function<bool()>& done, const std::function<void()>& step,
               std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return done();
        // No sleep here: a step that doesn't wait makes this a busy loop.
        step();
    }
    return true;
}

std::optional<pid_t> waitForPidFile(const std::filesystem::path& file, std::chrono::milliseconds limit) {
    std::optional<pid_t> pid;
    waitUntil(
        [&] {
            const auto text = readWhole(file);
            // The newline shows that the line is complete: "1234" caught half written as "12"
            // would otherwise pass for pid 12.
            if (!text || text->empty() || text->back() != '\n') return false;
            pid_t value = 0;
            const auto parsed = std::from_chars(text->data(), text->data() + text->size() - 1, value);
            // Parsing must stop right at the newline, so "12x" is refused. Zero and negative
            // values are too, since kill() takes them for process groups.
            if (parsed.ec != std::errc() || parsed.ptr != text->data() + text->size() - 1 || value <= 0) return false;
            pid = value;
            return true;
        },
        limit);
    return pid;
}

} // namespace qvn::testing
