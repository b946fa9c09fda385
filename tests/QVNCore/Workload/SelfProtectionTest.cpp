/*
 * Checks which pids SelfProtection::pids collects when it walks from this process up through its
 * parents. TableListing supplies invented parent chains, so the cap on the walk and each reason to
 * stop can be tested without real processes. A final test runs the same walk over the real process
 * list, where just the pids known from getpid and getppid can be named.
 */
#include "QVNCore/Workload/SelfProtection.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <map>

namespace qvn {
namespace {

// Answers parents from a table and counts the questions, so a walk that
// never ends shows up as a count, not a hang.
class TableListing final : public ProcessListing {
public:
    // A pid absent from the map has no parent answer, which ends the walk just as a vanished
    // process would.
    explicit TableListing(std::map<pid_t, pid_t> parents) : parents_(std::move(parents)) {}

    std::vector<pid_t> allPids() const override { return {}; }
    std::optional<ProcessRecord> record(pid_t) const override { return std::nullopt; }
    std::optional<pid_t> parent(pid_t pid) const override {
        ++questions;
        const auto found = parents_.find(pid);
        if (found == parents_.end()) return std::nullopt;
        return found->second;
    }

    // Mutable because parent() is const in the interface but still has to count.
    mutable int questions = 0;

private:
    std::map<pid_t, pid_t> parents_;
};

// Fake pids far above any this machine hands out.
constexpr pid_t kFirstAncestor = 900'000'000;

// The set holds this process plus 24 ancestors, so 25 pids: kFirstAncestor + 0 up to + 23. The
// table goes on to + 30, which shows that the cap ends the walk and not a lack of answers.
TEST(SelfProtection, WalksAtMostTwentyFourAncestors) {
    std::map<pid_t, pid_t> parents{{getpid(), kFirstAncestor}};
    for (pid_t pid = kFirstAncestor; pid < kFirstAncestor + 30; ++pid) parents[pid] = pid + 1;
    const TableListing listing(parents);
    const std::set<pid_t> pids = SelfProtection::pids(listing);
    EXPECT_EQ(pids.size(), 25u);
    EXPECT_TRUE(pids.contains(getpid()));
    EXPECT_TRUE(pids.contains(kFirstAncestor + 23));
    EXPECT_FALSE(pids.contains(kFirstAncestor + 24));
}

// Pid 1, pid 0 and negative parents end the walk without being added, and so does a pid already in
// the set. For the loop self, a, b, c the parent of c is a again, so the result is those four.
TEST(SelfProtection, StopsAtMissingLaunchdKernelAndRepeatedPids) {
    const pid_t self = getpid();
    const pid_t a = kFirstAncestor;
    const pid_t b = kFirstAncestor + 1;
    const pid_t c = kFirstAncestor + 2;
    const struct {
        const char* what;
        std::map<pid_t, pid_t> parents;
        std::set<pid_t> expected;
    } cases[] = {
        {"no answer", {}, {self}},
        {"answer ends", {{self, a}, {a, b}}, {self, a, b}},
        {"launchd", {{self, a}, {a, 1}}, {self, a}},
        {"kernel", {{self, 0}}, {self}},
        {"negative", {{self, a}, {a, -5}}, {self, a}},
        {"loop", {{self, a}, {a, b}, {b, c}, {c, a}}, {self, a, b, c}},
        {"loop to self", {{self, a}, {a, self}}, {self, a}},
        {"own parent", {{self, self}}, {self}},
    };
    for (const auto& c : cases) {
        const TableListing listing(c.parents);
        EXPECT_EQ(SelfProtection::pids(listing), c.expected) << c.what;
        // At most one question per collected pid. The set alone could not reveal a walk that keeps
        // circling, because repeated pids would not enlarge it.
        EXPECT_LE(listing.questions, static_cast<int>(c.expected.size())) << c.what;
    }
}

TEST(SelfProtection, ProtectsThisTestAndWhatLaunchedIt) {
    const std::set<pid_t> pids = SelfProtection::pids(LibprocProcessListing());
    EXPECT_TRUE(pids.contains(getpid()));
    // If the launcher has already ended, this process belongs to pid 1, which is left out by
    // design, so the check is skipped.
    if (getppid() > 1) {
        EXPECT_TRUE(pids.contains(getppid()));
    }
    EXPECT_FALSE(pids.contains(0));
    EXPECT_FALSE(pids.contains(1));
    EXPECT_LE(pids.size(), 25u);
}

} // namespace
} // namespace qvn
