/*
 * Checks how text, such as a list of file names, becomes a list of existing paths. Each line is
 * trimmed, freed of one pair of quotes, decoded if it is a file URL, expanded if it starts with a
 * tilde and standardized; then a callback is asked whether the path exists, and duplicates are
 * dropped. The fixture points HOME at a temporary folder and records each question put to the
 * callback, so the tests can check the form that was looked up as well as the result.
 */
#include "QVNCore/Services/FilePathText.hpp"

#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace qvn {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<std::string>;

class FilePathTextTest : public ::testing::Test {
protected:
    // HOME is shared by the whole process, so its old value is kept here and put back in TearDown.
    // The optional tells an unset HOME from an empty one, and the two are restored differently.
    void SetUp() override {
        if (const char* home = std::getenv("HOME")) savedHome_ = home;
        fs::create_directories(home_ / "docs");
        ::setenv("HOME", home_.path().c_str(), 1);
        file_ = touch(folder_ / "report.txt");
        spaced_ = touch(folder_ / "my notes.txt");
    }
    void TearDown() override {
        if (savedHome_) ::setenv("HOME", savedHome_->c_str(), 1);
        else ::unsetenv("HOME");
    }

    // Creates a file with some content and returns its path as a string. The parent folder must
    // exist already, because opening an output stream does not create folders.
    static std::string touch(const fs::path& path) {
        std::ofstream(path) << "x";
        return path.string();
    }

    // Records every question so the tests can see which form was looked up.
    Paths paths(std::string_view text) {
        return FilePathText::paths(text, [this](const std::string& path) {
            asked_.push_back(path);
            return fs::exists(path);
        });
    }

    testing::TempDir home_;
    testing::TempDir folder_;
    std::string file_;
    std::string spaced_;
    // Grows across all calls within one test and is not cleared, so back() is the latest lookup
    // and an empty list means that nothing was looked up at all.
    Paths asked_;
    std::optional<std::string> savedHome_;
};

TEST_F(FilePathTextTest, OneFileNamedThreeWaysGivesOneEntryAtItsFirstPosition) {
    const std::string dotted = folder_.path().string() + "/./report.txt";
    // The missing first line is dropped. The dotted spelling, the plain path and the URL all
    // standardize to file_, so one entry remains, ahead of spaced_ because the dotted spelling
    // came first. The \r\n after spaced_ must not leave a \r in the name.
    const std::string text = "/nonexistent/first\n" + dotted + "\n" + spaced_ + "\r\n" + file_ + "\nfile://" + file_;
    EXPECT_EQ(paths(text), (Paths{file_, spaced_}));
}

TEST_F(FilePathTextTest, QuotesAreRemovedOnceAndOnlyInPairs) {
    EXPECT_EQ(paths("   '" + file_ + "'  \t"), Paths{file_});
    EXPECT_EQ(paths("\"" + spaced_ + "\""), Paths{spaced_});
    // The blank inside the quotes belongs to the path.
    paths("\"" + file_ + " \"");
    EXPECT_EQ(asked_.back(), file_ + " ");
    // An opening and a closing quote of different kinds are no pair, so both stay in the path.
    paths("'" + file_ + "\"");
    EXPECT_EQ(asked_.back(), "'" + file_ + "\"");
    // A lone quote is both the first and the last character of its line, yet must not be taken as
    // a pair with itself.
    paths("\"");
    EXPECT_EQ(asked_.back(), "\"");
}

TEST_F(FilePathTextTest, FileUrlsAreDecodedInAnyLetterCase) {
    std::string escaped = spaced_;
    escaped.replace(escaped.find(' '), 1, "%20");
    EXPECT_EQ(paths("file://" + escaped), Paths{spaced_});
    EXPECT_EQ(paths("FILE://" + escaped), Paths{spaced_});
    EXPECT_EQ(paths("File://" + escaped), Paths{spaced_});
    // The host localhost names this machine, so it is dropped along with the scheme.
    EXPECT_EQ(paths("file://localhost" + escaped), Paths{spaced_});
    // Not a well-formed URL: taken as it stands.
    paths("file://" + spaced_);
    EXPECT_EQ(asked_.back(), "file://" + spaced_);
}

TEST_F(FilePathTextTest, LeadingTildeIsTheHomeFolder) {
    const std::string expanded = touch(home_ / "docs" / "x");
    EXPECT_EQ(paths("~/docs/x"), Paths{expanded});
    EXPECT_EQ(asked_.back(), expanded);
    // A user name after the tilde gives that user's home folder, here /root, which has to exist on
    // the machine running the test.
    EXPECT_EQ(paths("~root"), Paths{"/root"});
    // The process id makes a user of this name very unlikely; for an unknown user the text is
    // looked up unchanged.
    paths("~nobody-here-" + std::to_string(::getpid()) + "/x");
    EXPECT_EQ(asked_.back(), "~nobody-here-" + std::to_string(::getpid()) + "/x");
}

TEST_F(FilePathTextTest, RelativePathsAndTrailingSlashesAreStandardized) {
    const fs::path saved = fs::current_path();
    fs::current_path(folder_.path());
    // The second line leaves the folder and enters it again by name, so it must come out as the
    // folder itself without the trailing slash.
    const Paths found = paths("report.txt\n../" + folder_.path().filename().string() + "/\n");
    // The working directory belongs to the whole process, so it is put back before anything is
    // compared.
    fs::current_path(saved);
    EXPECT_EQ(found, (Paths{file_, folder_.path().string()}));
}

TEST_F(FilePathTextTest, LeadingAndRepeatedSlashesAreStandardizedLikeAnyOther) {
    EXPECT_EQ(paths("//\n/\n///\n"), (Paths{"/"}));
    // POSIX lets exactly two leading slashes have a meaning of their own, so this spelling could
    // survive standardizing and make a second entry for the same file.
    const std::string doubled = "//" + file_.substr(1);
    EXPECT_EQ(paths(doubled + "\n" + file_ + "\n"), (Paths{file_}));
}

// System calls take C strings that end at the first NUL, so a lookup of such a path would find
// file_ and wrongly succeed. Both the escaped and the raw NUL must be turned away before the
// callback is asked, which the empty asked_ confirms.
TEST_F(FilePathTextTest, ANulNeverNamesTheFileBeforeIt) {
    EXPECT_EQ(paths("file://" + file_ + "%00/x"), Paths{});
    EXPECT_EQ(paths(file_ + std::string(1, '\0') + "/x"), Paths{});
    EXPECT_EQ(asked_, Paths{});
}

TEST_F(FilePathTextTest, TextWithoutUsableLinesGivesNothing) {
    // Two paths separated by a blank are one line, and so one name that does not exist. The last
    // text consists of nothing but line breaks.
    for (const std::string& text : std::vector<std::string>{"", "   \n\t\n\r\n", file_ + " " + spaced_, "/no/such/file",
                                   "\xE2\x80\xA8\xC2\x85\v\f"}) {
        EXPECT_EQ(paths(text), Paths{}) << text;
    }
}

TEST_F(FilePathTextTest, EveryLineBreakCharacterEndsALine) {
    // The byte sequences are the UTF-8 forms of U+0085, U+2028 and U+2029.
    for (const std::string& lineBreak : std::vector<std::string>{"\n", "\r", "\v", "\f", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"}) {
        EXPECT_EQ(paths(file_ + lineBreak + spaced_), (Paths{file_, spaced_}));
    }
}

} // namespace
} // namespace qvn
