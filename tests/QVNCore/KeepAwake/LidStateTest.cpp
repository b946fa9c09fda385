/*
 * Checks how the lid state is read from two sources: a JSON file under the platform root and an
 * ACPI folder that an environment variable points to. Each reading comes from a freshly built
 * IOPMLidState, so a test rewrites a source and asks again. The answer is closed, open or, as
 * nullopt, unknown.
 */
#include "QVNCore/KeepAwake/IOPMLidState.hpp"

#include "platform/IOKit.hpp"
#include "support/PlatformFixture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace qvn {
namespace {

namespace fs = std::filesystem;

// A platform root of its own and an ACPI folder the test fills.
class LidStateTest : public testing::PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        ::setenv(platform::kAcpiFolderVariable, acpi_.path().c_str(), 1);
    }
    // The variable belongs to the whole process, so leaving it set would point later tests at this
    // test's folder.
    void TearDown() override {
        ::unsetenv(platform::kAcpiFolderVariable);
        PlatformFixture::TearDown();
    }

    void writeAcpiLid(const std::string& lid, const std::string& text) const {
        const fs::path folder = acpi_ / "button" / "lid" / lid;
        fs::create_directories(folder);
        std::ofstream(folder / "state") << text;
    }

    testing::TempDir acpi_;
};

TEST_F(LidStateTest, NeitherSourceMeansNoLid) {
    EXPECT_EQ(IOPMLidState().isClosed(), std::nullopt);
    // No reference to the service may be left over after a reading, even one that found no lid.
    EXPECT_EQ(platform::retainedServices("IOPMrootDomain"), 0u);
}

TEST_F(LidStateTest, AcpiButtonState) {
    writeAcpiLid("LID0", "state:      closed\n");
    EXPECT_EQ(IOPMLidState().isClosed(), true);
    writeAcpiLid("LID0", "state:      open\n");
    EXPECT_EQ(IOPMLidState().isClosed(), false);
    writeAcpiLid("LID0", "state:      unknown\n");
    EXPECT_EQ(IOPMLidState().isClosed(), std::nullopt);
    EXPECT_EQ(platform::retainedServices("IOPMrootDomain"), 0u);
}

// ACPI says open throughout, so the nullopt for "yes" shows that a root value of the wrong type
// does not fall back to ACPI. A root object without the key reads as open.
TEST_F(LidStateTest, RootStateComesFirstAndMayBeANumber) {
    writeAcpiLid("LID0", "state:      open\n");
    const std::pair<const char*, std::optional<bool>> cases[] = {
        {R"({"closed": true})", true},
        {R"({"closed": false})", false},
        {R"({"closed": 1})", true},
        {R"({"closed": 0})", false},
        {R"({"closed": "yes"})", std::nullopt},
        {R"({"other": true})", false},
    };
    for (const auto& [state, expected] : cases) {
        writeRootFile("var/lid.json", state);
        EXPECT_EQ(IOPMLidState().isClosed(), expected) << state;
    }
}

TEST(FixedLidStateTest, AnswersItsValue) {
    EXPECT_EQ(FixedLidState(true).isClosed(), true);
    EXPECT_EQ(FixedLidState(std::nullopt).isClosed(), std::nullopt);
}

} // namespace
} // namespace qvn
