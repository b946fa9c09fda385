/*
 * Checks that a queue shared by several owners serves them in rounds, whatever number of items
 * each has waiting.
 */
#include "QVNCore/Socket/FairQueue.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace qvn {
namespace {

// Pops until the queue answers with no value, so it is empty afterwards.
std::vector<std::uint64_t> drain(FairQueue& queue) {
    std::vector<std::uint64_t> order;
    while (const auto next = queue.pop()) order.push_back(*next);
    return order;
}

TEST(FairQueue, EachOwnerTakesOneTurnARoundAndItsItemsGoInTheOrderTheyCame) {
    FairQueue queue;
    // Owner 7 holds 1, 2, 3, owner 8 holds 4, 6 and owner 9 holds 5. The rounds are 1 4 5, then 2
    // 6, then 3.
    for (const auto& [owner, item] : {std::pair{7u, 1u}, {7u, 2u}, {7u, 3u}, {8u, 4u}, {9u, 5u}, {8u, 6u}}) {
        queue.push(owner, item);
    }
    EXPECT_EQ(queue.size(), 6u);
    EXPECT_EQ(drain(queue), (std::vector<std::uint64_t>{1, 4, 5, 2, 6, 3}));
    EXPECT_TRUE(queue.empty());

    // An owner served dry asks again behind those still waiting.
    queue.push(7, 10);
    queue.push(8, 11);
    ASSERT_EQ(queue.pop(), 10u);
    queue.push(7, 12);
    queue.push(8, 13);
    EXPECT_EQ(drain(queue), (std::vector<std::uint64_t>{11, 12, 13}));
}

TEST(FairQueue, AnItemTakenOutLosesItsPlaceAndAnOwnerLeftWithoutItemsItsTurn) {
    FairQueue queue;
    queue.push(7, 1);
    queue.push(8, 2);
    queue.push(7, 3);
    queue.push(9, 4);
    // Owner 8 loses its only item and its turn, so item 5 later queues behind owner 9. Removing
    // the unknown 99 changes nothing, and owner 7 keeps its turn with item 3.
    queue.remove(2);
    queue.remove(99);
    queue.remove(1);
    queue.push(8, 5);
    EXPECT_EQ(queue.size(), 3u);
    EXPECT_EQ(drain(queue), (std::vector<std::uint64_t>{3, 4, 5}));
}

} // namespace
} // namespace qvn
