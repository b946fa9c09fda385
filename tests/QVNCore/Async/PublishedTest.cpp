/*
 * Checks an observable value: set stores the new value and then calls the subscribers in
 * subscription order, inside the call. Each subscription lasts as long as its handle, which can be
 * moved, reset or left to outlive the value. The harder cases change the subscriber list, or
 * destroy the value, from within a notification. subscribeOn instead queues each delivery on an
 * executor, so nothing arrives until that executor is run.
 */
#include "QVNCore/Async/Published.hpp"

#include "QVNCore/Async/ManualExecutor.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qvn {
namespace {

TEST(Published, NotifiesSubscribersInOrderAfterTheValueChanged) {
    Published<std::string> name{"a"};
    std::vector<std::string> seen;
    const Subscription first = name.subscribe([&](const std::string& value) {
        // Reads the value back during the notification; "first b b" shows that it was stored
        // before anyone was told.
        seen.push_back("first " + value + " " + name.value());
    });
    const Subscription second = name.subscribe([&](const std::string& value) { seen.push_back("second " + value); });
    EXPECT_TRUE(seen.empty());  // subscribing does not notify
    name.set("b");
    EXPECT_EQ(seen, (std::vector<std::string>{"first b b", "second b"}));
}

TEST(Published, SetAlwaysNotifiesAndSetIfChangedOnlyOnADifference) {
    Published<int> count;
    int notifications = 0;
    const Subscription subscription = count.subscribe([&](const int&) { ++notifications; });
    // The count already holds 0, so this set changes nothing and still notifies, whereas
    // setIfChanged(0) reports false and stays silent.
    count.set(0);
    EXPECT_EQ(notifications, 1);
    EXPECT_FALSE(count.setIfChanged(0));
    EXPECT_EQ(notifications, 1);
    EXPECT_TRUE(count.setIfChanged(5));
    EXPECT_EQ(notifications, 2);
    EXPECT_EQ(count.value(), 5);
}

TEST(Published, ASubscriptionEndsWithItsHandle) {
    Published<int> count{0};
    std::vector<int> seen;
    {
        const Subscription subscription = count.subscribe([&](const int& value) { seen.push_back(value); });
        count.set(1);
    }
    count.set(2);
    Subscription moved;
    {
        Subscription subscription = count.subscribe([&](const int& value) { seen.push_back(value * 10); });
        // The subscription goes with the move, so the end of the emptied handle in this block must
        // not cancel it: the later set(3) is still seen, as 30.
        moved = std::move(subscription);
    }
    count.set(3);
    moved.reset();
    count.set(4);
    // The 2 is missing because the first handle had ended, the 4 because moved was reset.
    EXPECT_EQ(seen, (std::vector<int>{1, 30}));
}

TEST(Published, AHandleMayOutliveThePublishedValue) {
    Subscription subscription;
    {
        Published<int> count{0};
        subscription = count.subscribe([](const int&) {});
    }
    // The value is already destroyed here, so ending the subscription must not reach into it.
    // There is nothing to compare; the test passes by getting through.
    subscription.reset();
}

TEST(Published, ObserversMayUnsubscribeAndSetDuringANotification) {
    Published<int> count{0};
    std::vector<std::string> seen;
    Subscription second;
    // Declared before subscribing so that the callback can capture it and end its own
    // subscription.
    std::optional<Subscription> first;
    first = count.subscribe([&](const int& value) {
        seen.push_back("first " + std::to_string(value));
        second.reset();
        if (value == 1) {
            // The callback keeps using its captures after this line, so the callable has to
            // survive until the call returns. The nested set(2) then finds only the third
            // observer. Afterwards the outer round goes on with its own value, which is why "third
            // 2" comes before "third 1"; the second observer, dropped before its turn, sees
            // neither.
            first.reset();
            count.set(2);
        }
    });
    second = count.subscribe([&](const int& value) { seen.push_back("second " + std::to_string(value)); });
    const Subscription third = count.subscribe([&](const int& value) { seen.push_back("third " + std::to_string(value)); });
    count.set(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"first 1", "third 2", "third 1"}));
}

TEST(Published, AnObserverMayDestroyThePublishedValue) {
    auto count = std::make_unique<Published<int>>(0);
    int calls = 0;
    const Subscription first = count->subscribe([&](const int&) {
        ++calls;
        // Destroys the value in the middle of its own set. The round still reaches the second
        // observer, which makes two calls.
        count.reset();
    });
    const Subscription second = count->subscribe([&](const int&) { ++calls; });
    count->set(1);
    EXPECT_EQ(calls, 2);
}

TEST(Published, SubscribeOnDeliversTheCurrentValueThenEachSetOnALaterTurn) {
    ManualExecutor executor;
    Published<int> count{7};
    std::vector<int> seen;
    // The current value 7 is queued at once. Each delivery carries the value as it was when
    // queued, so the result is 7, 1, 2 and not the latest value three times.
    const Subscription subscription = count.subscribeOn(executor, [&](const int& value) { seen.push_back(value); });
    count.set(1);
    count.set(2);
    EXPECT_TRUE(seen.empty());
    executor.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<int>{7, 1, 2}));
}

TEST(Published, SubscribeOnDropsQueuedDeliveriesOnceTheHandleEnds) {
    ManualExecutor executor;
    Published<int> count{0};
    std::vector<int> seen;
    Subscription subscription = count.subscribeOn(executor, [&](const int& value) { seen.push_back(value); });
    executor.runUntilIdle();
    count.set(1);
    // The delivery of 1 is already queued at this point, and ending the handle must still keep it
    // from arriving.
    subscription.reset();
    count.set(2);
    executor.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<int>{0}));
}

} // namespace
} // namespace qvn
