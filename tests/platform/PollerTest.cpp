#include "platform/Poller.hpp"

#include "platform/AtomicFile.hpp"

#include "QVNCore/Async/ManualExecutor.hpp"
#include "QVNCore/Async/PostingTo.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace qvn::platform {
namespace {

namespace fs = std::filesystem;

std::string contentOf(const fs::path& file) {
    std::ifstream stream(file);
    return std::string(std::istreambuf_iterator<char>(stream), {});
}

TEST(PollerTest, APollWaitingForAChangeAlonePassesOnEveryWriteOfItsFileInOrder) {
    const testing::TempDir folder;
    const fs::path file = folder / "var" / "state.json"; // the folder is made by the watch
    ManualExecutor main;
    std::vector<std::string> seen;
    const auto poller = std::make_shared<Poller>();
    const auto watch = poller->watch(postingTo(main), {file}, [&] {
        return Poller::Poll([file, &seen, last = contentOf(file)](const Poller::Deliver& deliver) mutable -> Poller::Wait {
            std::string now = contentOf(file);
            if (now != last) deliver([&seen, now] { seen.push_back(now); });
            last = std::move(now);
            return std::nullopt;
        });
    });

    const auto lastSeen = [&](const std::string& content) { return !seen.empty() && seen.back() == content; };
    writeFileAtomically(file, "1");
    ASSERT_TRUE(main.runUntil([&] { return lastSeen("1"); }));
    std::ofstream(folder / "var" / "other.json") << "ignored";
    // Written in place: truncated, then written, so a poll may also see the
    // empty file in between.
    std::ofstream(file) << "2";
    ASSERT_TRUE(main.runUntil([&] { return lastSeen("2"); }));
    writeFileAtomically(file, "3");
    ASSERT_TRUE(main.runUntil([&] { return lastSeen("3"); }));
    std::erase(seen, "");
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "3"}));
}

TEST(PollerTest, APollRunsAgainOnceTheWaitItAskedForHasPassed) {
    ManualExecutor main;
    std::atomic<int> polls = 0;
    const auto poller = std::make_shared<Poller>();
    const auto watch = poller->watch(postingTo(main), {}, [&] {
        return Poller::Poll([&](const Poller::Deliver&) -> Poller::Wait {
            ++polls;
            return std::chrono::milliseconds(1);
        });
    });
    EXPECT_TRUE(main.runUntil([&] { return polls.load() >= 3; }));
}

// Two watchers of one folder, as the workspace's and the thermal state's:
// a write of one file runs that file's poll alone, on the one thread, and
// a watch that ended runs no more.
TEST(PollerTest, WatchesOfOneFolderShareTheThreadAndEachPollRunsOnlyForItsOwnFile) {
    const testing::TempDir folder;
    const fs::path first = folder / "var" / "first.json";
    const fs::path second = folder / "var" / "second.json";
    ManualExecutor main;
    const auto poller = std::make_shared<Poller>();
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::atomic<int> firstPolls = 0;
    std::atomic<int> secondPolls = 0;
    const auto counting = [&](std::atomic<int>& polls) {
        return [&] {
            return Poller::Poll([&](const Poller::Deliver&) -> Poller::Wait {
                const std::lock_guard lock(mutex);
                threads.insert(std::this_thread::get_id());
                ++polls;
                return std::nullopt;
            });
        };
    };
    auto firstWatch = poller->watch(postingTo(main), {first}, counting(firstPolls));
    const auto secondWatch = poller->watch(postingTo(main), {second}, counting(secondPolls));
    ASSERT_TRUE(main.runUntil([&] { return firstPolls == 1 && secondPolls == 1; }));

    for (int write = 2; write <= 4; ++write) {
        writeFileAtomically(first, std::to_string(write));
        ASSERT_TRUE(main.runUntil([&] { return firstPolls == write; })) << write;
    }
    // The polls run in turn on one thread, so the second file's poll comes
    // after any the first file's write would start.
    firstWatch.reset();
    writeFileAtomically(first, "gone");
    writeFileAtomically(second, "1");
    ASSERT_TRUE(main.runUntil([&] { return secondPolls == 2; }));
    EXPECT_EQ(firstPolls, 4);
    EXPECT_EQ(threads.size(), 1U);
}

// The caller's own loop, as the app's event loop: it sleeps on the
// poller's descriptor and dispatches when that is readable or when the
// wait the poller asked for has passed.
class TestLoop final : public Poller::Loop {
public:
    void start(int fd, std::function<void()> dispatch) override {
        fd_ = fd;
        dispatch_ = std::move(dispatch);
    }
    void dispatchAfter(std::optional<std::chrono::milliseconds> delay) override { delay_ = delay; }

    // One turn: false when nothing woke it within `limit`.
    bool turn(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        pollfd readable{fd_, POLLIN, 0};
        const auto wait = delay_ ? std::min(*delay_, limit) : limit;
        if (::poll(&readable, 1, static_cast<int>(wait.count())) == 0 && !delay_) return false;
        dispatch_();
        return true;
    }

    std::optional<std::chrono::milliseconds> delay() const { return delay_; }

private:
    int fd_ = -1;
    std::function<void()> dispatch_;
    std::optional<std::chrono::milliseconds> delay_;
};

TEST(PollerTest, OnTheCallersLoopThePollsRunThereAsItsWritesAreTakenIn) {
    const testing::TempDir folder;
    const fs::path file = folder / "var" / "state.json";
    auto owned = std::make_unique<TestLoop>();
    TestLoop& loop = *owned;
    const auto poller = std::make_shared<Poller>(std::move(owned));
    std::vector<std::string> polled;
    std::set<std::thread::id> threads;
    const auto watch = poller->watch([](const Poller::Job& job) { job(); }, {file}, [&] {
        return Poller::Poll([&](const Poller::Deliver&) -> Poller::Wait {
            threads.insert(std::this_thread::get_id());
            polled.push_back(contentOf(file));
            return polled.size() == 2 ? Poller::Wait(std::chrono::milliseconds(1)) : std::nullopt;
        });
    });
    // The first poll waits for the loop.
    EXPECT_TRUE(polled.empty());
    ASSERT_TRUE(loop.turn());
    ASSERT_EQ(polled.size(), 1U);

    // Written on the loop's own thread: readable before it sleeps.
    writeFileAtomically(file, "1");
    ASSERT_TRUE(loop.turn(std::chrono::milliseconds(0)));
    ASSERT_EQ(polled.size(), 2U);
    EXPECT_EQ(polled.back(), "1");
    // The wait the poll asked for reaches the loop, and the loop's run then
    // polls again.
    ASSERT_EQ(loop.delay(), std::chrono::milliseconds(1));
    ASSERT_TRUE(loop.turn());
    EXPECT_EQ(polled.size(), 3U);
    EXPECT_EQ(loop.delay(), std::nullopt);
    EXPECT_EQ(threads, std::set{std::this_thread::get_id()});
}

} // namespace
} // namespace qvn::platform
