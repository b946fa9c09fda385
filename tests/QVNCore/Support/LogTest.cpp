/*
 * Checks that a log line goes to standard error with a newline added, and that the innermost
 * living recording sink takes it instead.
 */
#include "QVNCore/Support/Log.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qvn {
namespace {

TEST(Log, WritesEachLineToStandardErrorByDefault) {
    ::testing::internal::CaptureStderr();
    logLine("[QVN] session stopped: quit");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[QVN] session stopped: quit\n");
}

TEST(Log, ARecordingSinkTakesTheLinesWhileItLivesAndThenGivesThemBack) {
    ::testing::internal::CaptureStderr();
    {
        const RecordingLogSink outer;
        {
            const RecordingLogSink inner;
            logLine("first");
            EXPECT_EQ(inner.text(), "first\n");
        }
        logLine("second");
        // An exact match also shows that "first" went to the inner sink alone.
        EXPECT_EQ(outer.text(), "second\n");
    }
    logLine("third");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "third\n");
}

} // namespace
} // namespace qvn
