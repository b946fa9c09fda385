/*
 * Pins the picture path of each listed mascot state to a literal file name in the Pellwick folder.
 */
#include "QuorvaneApp/State/Kit/MascotPicture.hpp"

#include <gtest/gtest.h>

namespace qvn {
namespace {

TEST(MascotPicture, EveryStateHasItsFileInThePellwickFolderAndLidClosedIsHyphenated) {
    struct Row {
        MascotState state;
        const char* file;
    };
    const Row rows[]{{MascotState::sleeping, "sleeping.png"},
                     {MascotState::awake, "awake.png"},
                     {MascotState::hot, "hot.png"},
                     {MascotState::tired, "tired.png"},
                     {MascotState::lidClosed, "lid-closed.png"}};
    // The loop below visits only the listed rows, so a state added to allCases without a row here
    // has to fail on the count.
    ASSERT_EQ(std::size(rows), allCases<MascotState>().size());
    for (const Row& row : rows) {
        EXPECT_EQ(mascotPicturePath("/B.app/Contents/Resources", row.state),
                  std::filesystem::path("/B.app/Contents/Resources/Pellwick") / row.file)
            << toString(row.state);
    }
}

} // namespace
} // namespace qvn
