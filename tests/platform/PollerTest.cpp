#include "platform/Poller.hpp"

#include "platform/AtomicFile.hpp"

#include "QVNCore/Async/ManualExecutor.hpp"
#include "QVNCore/Async/PostingTo.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <atomic>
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

} // namespace
} // namespace qvn::platform
