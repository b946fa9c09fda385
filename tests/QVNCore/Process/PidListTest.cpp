/*
 * Checks listAllPids against scripted listers and against the real system. A lister is called with
 * a null buffer for a size in bytes and then with a buffer to fill, and the table may grow in
 * between, so a listing that may have been cut short has to be made again. Any failure has to give
 * an empty vector.
 */
#include "QVNCore/Process/PidList.hpp"

#include "platform/Libproc.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

namespace qvn {
namespace {

// A process table that grows by `growth` pids between the count and the
// listing, writing only what fits, as the kernel does.
struct GrowingTable {
    std::vector<pid_t> pids;
    std::size_t growth = 0;
    int listings = 0;

    // Growth comes right after the count, so the size returned is already stale. A second count
    // would grow the table again, and the expected start + growth pids would no longer match.
    int operator()(std::uint32_t, std::uint32_t, void* buffer, int buffersize) {
        if (buffer == nullptr) {
            const int counted = static_cast<int>(pids.size() * sizeof(int));
            grow();
            return counted;
        }
        ++listings;
        const std::size_t fits = std::min(pids.size(), static_cast<std::size_t>(buffersize) / sizeof(int));
        std::memcpy(buffer, pids.data(), fits * sizeof(int));
        return static_cast<int>(fits * sizeof(int));
    }

    void grow() {
        for (std::size_t added = 0; added < growth; ++added) pids.push_back(pids.back() + 1);
    }
};

std::vector<pid_t> pidsFrom(pid_t first, std::size_t count) {
    std::vector<pid_t> pids(count);
    std::iota(pids.begin(), pids.end(), first);
    return pids;
}

TEST(PidList, ATableThatOutgrowsTheFirstGuessIsListedWhole) {
    struct Case {
        std::size_t start;
        std::size_t growth;
    };
    // Up to 64 newcomers fit the headroom; more need a second listing.
    for (const Case c : {Case{10, 0}, Case{10, 60}, Case{10, 500}, Case{9000, 3000}}) {
        GrowingTable table{pidsFrom(0, c.start), c.growth};
        // std::ref makes the calls reach this table; a copy would keep the listings count to
        // itself.
        const std::vector<pid_t> listed = listAllPids(std::ref(table));
        EXPECT_EQ(listed, pidsFrom(0, c.start + c.growth)) << c.start << " + " << c.growth;
        EXPECT_EQ(table.listings > 1, c.growth > 64) << c.start << " + " << c.growth;
    }
}

TEST(PidList, AFailingListerGivesNothing) {
    EXPECT_TRUE(listAllPids([](std::uint32_t, std::uint32_t, void*, int) { return -1; }).empty());
    // The count succeeds here with 400 bytes, room for 100 four-byte pids, and the listing then
    // writes nothing.
    EXPECT_TRUE(listAllPids([](std::uint32_t, std::uint32_t, void* buffer, int) {
        return buffer == nullptr ? 400 : 0;
    }).empty());
}

TEST(PidList, TheSystemListHoldsThisProcess) {
    const std::vector<pid_t> pids = listAllPids();
    EXPECT_NE(std::find(pids.begin(), pids.end(), ::getpid()), pids.end());
}

} // namespace
} // namespace qvn
