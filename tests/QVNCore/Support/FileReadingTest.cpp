/*
 * Exercises readWholeFile on real files in a temporary directory. writeFileAtomically supplies the
 * readable content, and the failure cases expect std::system_error for a missing path, a
 * directory, planted non-regular files and an oversized file.
 */
#include "QVNCore/Support/AtomicFile.hpp"
#include "QVNCore/Support/FileReading.hpp"

#include "support/PlantedFile.hpp"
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

    // The directory itself is the second case: it exists, yet has no bytes to read as a file.
    for (const fs::path& unreadable : {dir / "missing", dir.path()}) {
        try {
            readWholeFile(unreadable);
            // FAIL returns from the test without throwing, so the catch below does not swallow it.
            FAIL() << "expected a failure for " << unreadable;
        } catch (const std::system_error& error) {
            EXPECT_NE(std::string(error.what()).find(unreadable.string()), std::string::npos) << error.what();
        }
    }
}

// What another program leaves at a state file's path neither stalls nor
// exhausts a reader: it is refused at once, with the path named.
TEST(FileReading, RefusesWhatIsNotARegularFileOrIsFarTooLarge) {
    testing::TempDir dir;
    for (const auto& planted : testing::kNotRegularFiles) {
        SCOPED_TRACE(planted.name);
        const fs::path file = dir / planted.name;
        testing::plant(file, planted.kind);
        EXPECT_TRUE(testing::finishesWithoutAWriter(file, [&] { EXPECT_THROW(readWholeFile(file), std::system_error); }));
    }
    writeFileAtomically(dir / "large", "");
    // Growing an empty file sets its size to 64 MiB without building that much content in memory.
    fs::resize_file(dir / "large", 64 * 1024 * 1024);
    EXPECT_THROW(readWholeFile(dir / "large"), std::system_error);
}

} // namespace
} // namespace qvn
