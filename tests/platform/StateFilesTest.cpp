/*
 * Writes files of chosen sizes and reads them back through readStateFile with a fixed bound. Each
 * case compares the returned error number and the text left in the caller's string.
 */
#include "platform/StateFiles.hpp"

#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>

namespace qvn::platform {
namespace {

// Reads at and around the bound, and files larger than the first room the
// reader makes, whole.
TEST(StateFiles, ReadsWholeFilesUpToTheBoundAndRefusesLargerOnes) {
    const testing::TempDir dir;
    const std::size_t limit = 20'000;
    struct Case {
        std::size_t size;
        int error;
    };
    // The bound itself is allowed: 20,000 bytes are read, and 20,001 give EFBIG.
    for (const Case& one : {Case{0, 0}, Case{1, 0}, Case{4'095, 0}, Case{4'097, 0}, Case{12'345, 0}, Case{limit, 0},
                            Case{limit + 1, EFBIG}, Case{3 * limit, EFBIG}}) {
        SCOPED_TRACE(one.size);
        std::string text;
        // The running alphabet makes a lost, repeated or swapped piece visible, which a single
        // repeated letter would hide.
        for (std::size_t at = 0; at < one.size; ++at) text.push_back(static_cast<char>('a' + at % 26));
        std::ofstream(dir / "state.json", std::ios::binary | std::ios::trunc) << text;

        // The text already present shows that the reader appends, and that a refused file leaves
        // the string as it was.
        std::string bytes = "kept:";
        EXPECT_EQ(readStateFile(dir / "state.json", bytes, limit), one.error);
        EXPECT_EQ(bytes, one.error == 0 ? "kept:" + text : "kept:");
    }
}

} // namespace
} // namespace qvn::platform
