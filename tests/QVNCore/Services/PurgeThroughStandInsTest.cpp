/*
 * Runs the cache purge with the administrator prompt approved and then cancelled, comparing the
 * returned result with the number of purges recorded on disk.
 */
#include "QVNCore/Services/DiskCleanup.hpp"

#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Async/ManualExecutor.hpp"
#include "support/PlatformFixture.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

namespace qvn {
namespace {

using namespace std::chrono_literals;

// The purge goes through the osascript stand-in's administrator prompt,
// answered from the platform root, to the purge stand-in, which records it.
class PurgeThroughStandIns : public testing::PlatformFixture {
protected:
    // The purge is a task on the manual executor, so it only advances while runUntil pumps it, for
    // at most 30 seconds.
    PurgeResult purge() {
        const auto handle = spawn(executor_, DiskCleanup::purgeCaches(executor_));
        EXPECT_TRUE(executor_.runUntil([&] { return handle.isDone(); }, 30s));
        return handle.result();
    }

    // A missing record file or count reads as 0, which is what a purge that never ran leaves.
    int purgesRecorded() const {
        return nlohmann::json::parse(readRootFile("var/purge.json").value_or("{}")).value("count", 0);
    }

    ManualExecutor executor_;
};

TEST_F(PurgeThroughStandIns, ApprovedPromptPurgesWithTheToolsOutput) {
    // The answer must be in place before purge() starts, since the prompt is answered from this
    // file.
    writeRootFile("var/osascript.json", R"({"approve": true})");
    EXPECT_EQ(purge(), PurgeResult(std::string()));
    EXPECT_EQ(purgesRecorded(), 1);
}

TEST_F(PurgeThroughStandIns, CancelledPromptFailsWithOsascriptsText) {
    writeRootFile("var/osascript.json", R"({"approve": false})");
    // The error keeps the tool's text whole, trailing newline included.
    EXPECT_EQ(purge(), PurgeResult(CleanupError::failed("execution error: User canceled. (-128)\n")));
    EXPECT_EQ(purgesRecorded(), 0);
}

} // namespace
} // namespace qvn
