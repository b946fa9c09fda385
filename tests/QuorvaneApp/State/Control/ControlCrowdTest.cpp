// The control API of the real state, with the real qvn-helper holding a
// timed session, beside a thousand stalled clients in another process while
// this process may hold no more than 1 024 descriptors: requests are still
// answered, settings still saved and sleep stays as the session says.

#include "ControlFixture.hpp"

#include "support/ProcessWait.hpp"
#include "support/TrickleCrowd.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <iterator>

namespace qvn {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr rlim_t kCommonLimit = 1024;
constexpr int kCrowd = 1000;

std::size_t openDescriptors() {
    const std::filesystem::directory_iterator entries("/proc/self/fd");
    return static_cast<std::size_t>(std::distance(begin(entries), end(entries)));
}

// This process, the app here, at the common soft limit of a login session
// for the length of a test.
class CommonFileLimit {
public:
    CommonFileLimit() {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        const rlimit common{std::min(kCommonLimit, saved_.rlim_max), saved_.rlim_max};
        ::setrlimit(RLIMIT_NOFILE, &common);
    }
    ~CommonFileLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
    CommonFileLimit(const CommonFileLimit&) = delete;
    CommonFileLimit& operator=(const CommonFileLimit&) = delete;

private:
    rlimit saved_{};
};

using ControlCrowdTest = testing::ControlFixture;

TEST_F(ControlCrowdTest, AThousandStalledClientsUseUpNoDescriptorsAndStopNoSession) {
    startHelper();
    ASSERT_EQ(result("session.start", {{"seconds", 1800}})["session"]["kind"], "timed");
    ASSERT_EQ(testing::pmsetSleepDisabled(), "1");
    if (openDescriptors() > kCommonLimit / 2) GTEST_SKIP() << openDescriptors() << " descriptors open already";

    const CommonFileLimit limit;
    testing::TrickleCrowd crowd(controlSocket().string(), kCrowd, 100ms, 120s);
    ASSERT_TRUE(crowd.started());
    ASSERT_TRUE(testing::stepUntil([&] { return crowd.rounds() >= 5; },
                                   [&] { executor.runUntil([] { return false; }, 50ms); }))
        << "the crowd did not get going";
    // The server holds its share of them, and half the table stays free.
    EXPECT_LT(crowd.open(), static_cast<int>(kCommonLimit / 2)) << "the server holds every stalled client";
    EXPECT_LT(openDescriptors(), kCommonLimit / 2);

    // Asked while the crowd keeps trickling.
    for (int at = 0; at < 3; ++at) {
        const json status = askFromProcess({{"id", "s"}, {"command", "status"}});
        ASSERT_EQ(status.value("ok", false), true) << status.dump();
        EXPECT_EQ(status["result"]["session"]["kind"], "timed");
    }
    const json saved = ask("config.set", {{"key", "thermalGuard"}, {"value", true}});
    EXPECT_EQ(saved.value("ok", false), true) << saved.dump();
    EXPECT_TRUE(saved["result"]["warning"].is_null()) << saved.dump();
    EXPECT_EQ(testing::pmsetSleepDisabled(), "1");
    EXPECT_GE(crowd.rounds(), 5) << "the crowd was still trickling";
}

} // namespace
} // namespace qvn
