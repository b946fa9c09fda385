#include "QVNCore/Support/AtomicFile.hpp"
#include "QVNCore/Support/FileReading.hpp"

#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <string>
#include <system_error>

namespace qvn {
namespace {

namespace fs = std::filesystem;

TEST(FileReading, ReadsAllBytesAndReportsWhatCannotBeRead) {
    testing::TempDir dir;
    const std::string large(300000, 'q');
    writeFileAtomically(dir / "large", large);
    EXPECT_EQ(readWholeFile(dir / "large"), large);

    for (const fs::path& unreadable : {dir / "missing", dir.path()}) {
        try {
            readWholeFile(unreadable);
            FAIL() << "expected a failure for " << unreadable;
        } catch (const std::system_error& error) {
            EXPECT_NE(std::string(error.what()).find(unreadable.string()), std::string::npos) << error.what();
        }
    }
}

} // namespace
} // namespace qvn
