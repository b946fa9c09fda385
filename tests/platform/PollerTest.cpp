#include "platform/Poller.hpp"

#include "platform/AtomicFile.hpp"

#include "QVNCore/Async/ManualExecutor.hpp"
#include "QVNCore/Async/PostingTo.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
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
    const Poller poller(postingTo(main), {file}, [&] {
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
    const Poller poller(postingTo(main), {}, [&] {
        return Poller::Poll([&](const Poller::Deliver&) -> Poller::Wait {
            ++polls;
            return std::chrono::milliseconds(1);
        });
    });
    EXPECT_TRUE(main.runUntil([&] { return polls.load() >= 3; }));
}

} // namespace
} // namespace qvn::platform
