/*
 * Checks when a notification is posted and what it contains. The notifier takes an optional
 * application bundle and an optional callback that receives each request. A post runs as a task on
 * the manual executor, and the tests then compare the platform's record of delivered notifications
 * with what the callback collected.
 */
#include "QuorvaneApp/State/SystemNotifier.hpp"

#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Async/ManualExecutor.hpp"
#include "support/FakeAppBundle.hpp"
#include "support/PlatformFixture.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <vector>

namespace qvn {
namespace {

using platform::NotificationRequest;

class SystemNotifierTest : public testing::PlatformFixture {
protected:
    // Runs one notification to its end: the task is started on the executor, which is driven until
    // the handle reports it done, and only then is the result taken.
    void post(SystemNotifier& notifier) {
        const auto handle = spawn(executor_, notifier.notify("Session ended", "Sleep is back to normal."));
        ASSERT_TRUE(executor_.runUntil([&] { return handle.isDone(); }));
        handle.result();
    }

    ManualExecutor executor_;
};

TEST_F(SystemNotifierTest, OutsideABundleNothingIsPosted) {
    std::vector<NotificationRequest> sunk;
    SystemNotifier notifier(std::nullopt, [&](const NotificationRequest& request) { sunk.push_back(request); });
    post(notifier);
    // This bundle exists and has a name but no identifier, which must count the same as having no
    // bundle.
    const testing::FakeAppBundle anonymous(home(), "Anonymous", "<key>CFBundleName</key><string>A</string>");
    SystemNotifier withoutIdentifier(MainBundle(anonymous.path()));
    post(withoutIdentifier);
    EXPECT_TRUE(platform::deliveredUserNotifications().empty());
    EXPECT_TRUE(sunk.empty());
}

TEST_F(SystemNotifierTest, InsideABundleTheRequestIsRecordedAndSunk) {
    const testing::FakeAppBundle app(home(), "Quorvane",
                                     "<key>CFBundleIdentifier</key><string>com.qvn.Quorvane</string>");
    std::vector<NotificationRequest> sunk;
    SystemNotifier notifier(MainBundle(app.path()), [&](const NotificationRequest& request) { sunk.push_back(request); });
    post(notifier);
    // The same text is posted twice so that the ids can be compared: each request needs its own.
    post(notifier);
    const std::vector<NotificationRequest> delivered = platform::deliveredUserNotifications();
    ASSERT_EQ(delivered.size(), 2U);
    // The callback must see the very same requests in the same order, ids included.
    EXPECT_EQ(delivered, sunk);
    EXPECT_EQ(delivered[0].title, "Session ended");
    EXPECT_EQ(delivered[0].body, "Sleep is back to normal.");
    // Eight, three times four and twelve uppercase hexadecimal digits: the usual text form of a
    // UUID.
    EXPECT_TRUE(std::regex_match(delivered[0].id, std::regex("[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}")));
    EXPECT_NE(delivered[0].id, delivered[1].id);
}

} // namespace
} // namespace qvn
