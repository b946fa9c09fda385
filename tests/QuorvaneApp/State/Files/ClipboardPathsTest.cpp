// The clipboard hand-off on an in-memory pasteboard, with real files in the
// test's home folder: which source wins, where images go, what text gives,
// what is put back, and which saved images a read prunes.

#include "QuorvaneApp/State/Files/ClipboardImages.hpp"
#include "QuorvaneApp/State/Files/ClipboardPaths.hpp"
#include "platform/HiddenFlag.hpp"
#include "support/PlatformFixture.hpp"
#include "support/TempDir.hpp"
#include "support/TextFile.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>

namespace qvn {
namespace {

namespace fs = std::filesystem;
using std::chrono::days;
using std::chrono::seconds;
using Paths = std::vector<std::string>;

// A PNG header followed by plain text, not a real picture. The tests only compare its bytes.
const std::string kPng = "\x89PNG\r\n\x1a\n-a-tiny-picture";

// Binary mode keeps the line-end bytes as they are. A file that cannot be opened reads as an empty
// string.
std::string contentOf(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), {}};
}

class ClipboardPathsTest : public testing::PlatformFixture {
protected:
    // Spelled out here instead of taken from clipboardFolder(), so that a change of location makes
    // tests fail.
    fs::path imageFolder() const { return home() / "Library/Caches/com.velqor.quorvane-app/Clipboard"; }

    std::set<fs::path> savedImages() const {
        std::set<fs::path> saved;
        // directory_iterator throws on a missing folder, and the folder is absent when no image
        // has been saved.
        if (!fs::exists(imageFolder())) return saved;
        for (const auto& item : fs::directory_iterator(imageFolder())) saved.insert(item.path());
        return saved;
    }

    // The file's name doubles as its content.
    fs::path file(const std::string& name) const {
        const fs::path path = home() / name;
        testing::writeTextFile(path, name);
        return path;
    }

    MemoryPasteboard pasteboard;
};

TEST_F(ClipboardPathsTest, EachSourceGivesItsListAndAnEarlierOneWins) {
    const std::string a = file("a.txt").string();
    const std::string b = file("docs/b b.md").string();
    struct Case {
        const char* name;
        Paths files;
        Paths images;
        std::optional<std::string> data;
        std::optional<std::string> text;
        ClipboardPaths expected;  // "<image>" stands for each saved image
        std::size_t imagesSaved;
    };
    const std::vector<Case> cases = {
        {"files win over an image and text, standardized, each once",
         {a, home().string() + "/docs/./b b.md", a, ""}, {kPng}, kPng, a, {{a, b}, {}, {}}, 0},
        {"image objects become files", {}, {kPng, kPng + "2"}, kPng, a, {{}, {"<image>", "<image>"}, {}}, 2},
        {"image data alone (PNG, else TIFF) is saved", {}, {}, kPng, a, {{}, {"<image>"}, {}}, 1},
        {"an empty image is no image, so the text counts", {}, {""}, std::string(), a, {{}, {}, {a}}, 0},
        {"text gives only existing paths, in order, each once", {}, {}, std::nullopt,
         "/nowhere/x\n  '" + b + "'\n" + a + "\nfile://" + a + "\n", {{}, {}, {b, a}}, 0},
        {"nothing at all", {}, {}, std::nullopt, std::nullopt, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one pasteboard and one home folder. Images left from an earlier case
        // would spoil the count, and all four sources are set again for the same reason.
        fs::remove_all(imageFolder());
        pasteboard.files = c.files;
        pasteboard.images = c.images;
        pasteboard.data = c.data;
        pasteboard.text = c.text;
        ClipboardPaths found = readClipboardPaths(pasteboard);
        const std::set<fs::path> saved = savedImages();
        EXPECT_EQ(saved.size(), c.imagesSaved);
        // Saved names are random, so each is checked against the folder and the name pattern first
        // and then replaced with the placeholder. Only after that can the whole result be
        // compared.
        for (std::string& image : found.images) {
            EXPECT_TRUE(saved.contains(image)) << image;
            EXPECT_TRUE(std::regex_match(fs::path(image).filename().string(),
                                         std::regex("clipboard-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.png")))
                << image;
            // A prefix check, because the second image has an extra "2" at its end.
            EXPECT_TRUE(contentOf(image).starts_with(kPng));
            image = "<image>";
        }
        EXPECT_EQ(found, c.expected);
    }
}

TEST_F(ClipboardPathsTest, AnImageFolderThatCannotBeMadeLeavesTheImagesOut) {
    // With a plain file in place of Caches, no folder can be created below it. The image is lost,
    // and the text then counts as if there had been no image.
    testing::writeTextFile(home() / "Library/Caches", "a file where the folder goes");
    const std::string a = file("a.txt").string();
    pasteboard.images = {kPng};
    pasteboard.text = a;
    EXPECT_EQ(readClipboardPaths(pasteboard), (ClipboardPaths{{}, {}, {a}}));
    EXPECT_EQ(saveClipboardImage(kPng), std::nullopt);
}

TEST_F(ClipboardPathsTest, CopyPutsTrimmedPathsOneALineAndNothingWhenAllAreBlank) {
    pasteboard.files = {"/x"};
    // A list without a usable path is refused before the pasteboard is touched, so its earlier
    // content survives.
    EXPECT_FALSE(copyPathsToClipboard(pasteboard, {" ", "\n", ""}));
    EXPECT_FALSE(copyPathsToClipboard(pasteboard, {}));
    EXPECT_EQ(pasteboard.replacements, 0);
    EXPECT_EQ(pasteboard.files, Paths{"/x"});

    // Blank items go, but repeats stay, unlike when reading: the list becomes a, b, a. Writing the
    // text also clears the files that were there.
    EXPECT_TRUE(copyPathsToClipboard(pasteboard, {" a\n", "", "b", "a"}));
    EXPECT_EQ(pasteboard.text, "a\nb\na");
    EXPECT_TRUE(pasteboard.files.empty());

    pasteboard.acceptsText = false;
    EXPECT_FALSE(copyPathsToClipboard(pasteboard, {"c"}));
}

TEST_F(ClipboardPathsTest, AReadPrunesSavedImagesOlderThanSevenDaysButKeepsHiddenOnes) {
    const auto now = std::chrono::system_clock::now();
    const auto folder = clipboardFolder();
    ASSERT_TRUE(folder);
    // The time is set after the write, since writing would renew it. Ages count back from the same
    // `now` that is handed to the read, so the limit is met to the second however long the test
    // takes.
    const auto aged = [&](const std::string& name, std::chrono::system_clock::duration age) {
        const fs::path path = *folder / name;
        testing::writeTextFile(path, name);
        fs::last_write_time(path, fs::file_time_type::clock::from_sys(now - age));
        return path;
    };
    // Only age and hiddenness decide: one second past seven days is enough, and notes.txt goes
    // although it is no image.
    const fs::path expired = aged("clipboard-old.png", days(7) + seconds(1));
    const fs::path expiredOther = aged("notes.txt", days(30));
    const fs::path recent = aged("clipboard-recent.png", days(6));
    const fs::path dotted = aged(".keep", days(30));
    const fs::path flagged = aged("flagged.png", days(30));
    // Setting the flag can fail, and then the check on this file is skipped below.
    const bool flagSet = platform::setHiddenFlag(flagged, true);

    // The pasteboard is empty here, so pruning does not depend on finding anything to read.
    readClipboardPaths(pasteboard, now);
    EXPECT_FALSE(fs::exists(expired));
    EXPECT_FALSE(fs::exists(expiredOther));
    EXPECT_TRUE(fs::exists(recent));
    EXPECT_TRUE(fs::exists(dotted));
    if (flagSet) {
        EXPECT_TRUE(fs::exists(flagged)) << "an item with the hidden flag is kept";
    }
}

TEST_F(ClipboardPathsTest, APastedImageIsPrivateInPrivateFolders) {
    const auto saved = saveClipboardImage(kPng);
    ASSERT_TRUE(saved);
    // The mask leaves only the read, write and execute bits, so the file must be exactly 0600 and
    // the folders below exactly 0700.
    EXPECT_EQ(fs::status(*saved).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    for (const fs::path& folder : {imageFolder(), imageFolder().parent_path()}) {
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << folder;
    }
}

// Everything below `folder`, folders and files, by path.
std::set<fs::path> everythingIn(const fs::path& folder) {
    // Links to folders are listed but not entered, which is the iterator's default.
    std::set<fs::path> found;
    for (const auto& item : fs::recursive_directory_iterator(folder)) found.insert(item.path());
    return found;
}

// A link at any folder on the way below the home folder, even to a tree
// holding an old image, is not written into and nothing behind it is pruned.
TEST_F(ClipboardPathsTest, AFolderOnTheWayThatIsALinkIsNeitherWrittenNorPrunedThrough) {
    const auto now = std::chrono::system_clock::now();
    const fs::path library = home() / "Library";
    for (const fs::path& linked : {library, library / "Caches", imageFolder().parent_path(), imageFolder()}) {
        SCOPED_TRACE(linked.string());
        const testing::TempDir outside;
        // Places the old image where the image folder would appear through the link. With
        // Library/Caches linked, that is com.velqor.quorvane-app/Clipboard inside the outside
        // folder.
        const fs::path old = outside / imageFolder().lexically_relative(linked) / "clipboard-old.png";
        testing::writeTextFile(old, "old");
        fs::last_write_time(old, fs::file_time_type::clock::from_sys(now - days(30)));
        const std::set<fs::path> planted = everythingIn(outside.path());
        // Clears the last round's tree, so that the folders above the link are real ones and the
        // link's own place is free.
        fs::remove_all(library);
        fs::create_directories(linked.parent_path());
        fs::create_directory_symlink(outside.path(), linked);
        pasteboard.images = {kPng};

        EXPECT_TRUE(readClipboardPaths(pasteboard, now).images.empty());
        EXPECT_EQ(saveClipboardImage(kPng), std::nullopt);
        EXPECT_EQ(clipboardFolder(), std::nullopt);

        // One comparison catches both faults: an image written through the link would add a path,
        // and pruning the 30-day-old one would remove a path.
        EXPECT_EQ(everythingIn(outside.path()), planted);
        // remove_all deletes the link itself and not what it points to.
        fs::remove_all(library);
    }
}

} // namespace
} // namespace qvn
