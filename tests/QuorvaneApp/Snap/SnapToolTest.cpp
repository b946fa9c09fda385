// qvn-snap as a reviewer runs it: every shipped fixture drawn in one process
// per language into build/test-output/snap/, and a bad fixture refused.

#include "QVNCore/Process/MergedOutputRunner.hpp"
#include "support/TempDir.hpp"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace qvn {
namespace {

namespace fs = std::filesystem;

// Samples every third pixel both ways, about one in nine; a 600 × 900 picture gives 200 × 300
// samples. A file that cannot be read as an image has no width or height, so it counts 0 colours
// and fails the caller's check.
std::size_t colourCount(const QImage& image) {
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
    }
    return colours.size();
}

// Looks at the folder itself and not into subfolders, so the bad fixtures under "invalid" are not
// counted. The comparison adds 1 for a .json file and 0 for any other entry.
std::size_t fixtureCount() {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(QVN_FIXTURES_DIR)) count += entry.path().extension() == ".json";
    return count;
}

TEST(SnapTool, DrawsEveryShippedFixtureInBothLanguages) {
    for (const char* language : {"en", "zh-Hans"}) {
        const fs::path outDir = fs::path(QVN_TEST_OUTPUT_DIR) / "snap" / language;
        // Pictures left by an earlier run would otherwise be counted below and could hide one that
        // was not drawn this time. A folder that does not exist yet is no error here.
        fs::remove_all(outDir);
        const MergedOutput result = MergedOutputRunner().run(
            QVN_SNAP, {"--fixtures", QVN_FIXTURES_DIR, "--lang", language, "--bundle", QVN_APP_BUNDLE, "--out-dir",
                       outDir.string()});
        // Stops the test on failure, since the loop below throws if the run left no output folder.
        ASSERT_EQ(result.status, 0) << result.output;
        std::size_t pictures = 0;
        for (const auto& entry : fs::directory_iterator(outDir)) {
            const QImage image(QString::fromStdString(entry.path().string()));
            EXPECT_GT(colourCount(image), 50u) << entry.path();
            ++pictures;
        }
        EXPECT_EQ(pictures, fixtureCount()) << language;
    }
}

TEST(SnapTool, HelpPrintsTheUsageAndAWrongArgumentAddsIt) {
    const MergedOutput help = MergedOutputRunner().run(QVN_SNAP, {"--help"});
    EXPECT_EQ(help.status, 0) << help.output;
    // A search from the end that may start no later than position 0 matches just a prefix, so the
    // usage has to open the output.
    EXPECT_EQ(help.output.rfind("usage: qvn-snap --view NAME", 0), 0u) << help.output;
    EXPECT_NE(help.output.find("--fixtures DIR --out-dir DIR"), std::string::npos) << help.output;

    const MergedOutput wrong = MergedOutputRunner().run(QVN_SNAP, {"--colour"});
    // A wrong argument exits with 1, a bad fixture with 2, so a script can tell the two apart.
    EXPECT_EQ(wrong.status, 1) << wrong.output;
    EXPECT_NE(wrong.output.find("unexpected argument --colour\nusage: qvn-snap"), std::string::npos) << wrong.output;
}

TEST(SnapTool, ABadFixtureExitsTwoNamingItAndGivesNoPicture) {
    const testing::TempDir folder;
    struct Case {
        const char* fixture;
        const char* named;
    };
    for (const Case& c : {Case{QVN_FIXTURES_DIR "/invalid/unknown-view-key.json", R"(unknown member "view.tooManyCats")"},
                          Case{QVN_FIXTURES_DIR "/invalid/wrong-type.json", R"("lowMotion" must be a Boolean)"}}) {
        // Both cases can share one path because neither may write to it.
        const fs::path out = folder.path() / "bad.png";
        const MergedOutput result = MergedOutputRunner().run(QVN_SNAP, {"--fixture", c.fixture, "--out", out.string()});
        EXPECT_EQ(result.status, 2) << result.output;
        EXPECT_NE(result.output.find(c.named), std::string::npos) << result.output;
        EXPECT_FALSE(fs::exists(out));
    }
    // In a folder, the good fixtures are still drawn and the bad one named.
    const MergedOutput folderRun = MergedOutputRunner().run(
        QVN_SNAP, {"--fixtures", QVN_FIXTURES_DIR "/invalid", "--out-dir", folder.path().string()});
    // One bad fixture is enough to make the run over the whole folder end with 2.
    EXPECT_EQ(folderRun.status, 2) << folderRun.output;
    EXPECT_NE(folderRun.output.find("unknown-view-key.json"), std::string::npos) << folderRun.output;
    // The name looked for is the bad fixture's own, with .png in place of .json.
    EXPECT_FALSE(fs::exists(folder.path() / "unknown-view-key.png"));
}

} // namespace
} // namespace qvn
