// files.clipboard, files.pick and files.copy_paths over the control socket,
// on the app's state with an in-memory pasteboard and a scripted picker.

#include "ControlFixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvn {
namespace {

using nlohmann::json;

// Drives the three file commands as a client would and then looks at the in-memory pasteboard and
// the scripted picker to see what the commands really did. A test sets up those two objects, sends
// a request with ask or result, and compares the whole reply. The objects keep their contents from
// one step to the next, so later checks depend on what earlier requests left behind.
class FileCommandsTest : public testing::ControlFixture {};

TEST_F(FileCommandsTest, CopyPathsChecksTheListAndCountsWhatItPutsOnTheClipboard) {
    const std::string notAList = "paths must be a non-empty array of strings.";
    const std::string allBlank = "paths must contain at least one non-empty path.";
    struct Case {
        json args;
        json reply;
        // No value means the refused request must leave the clipboard without text.
        std::optional<std::string> text;
    };
    // One bad entry refuses the whole list, while blank entries are dropped as long as a path
    // remains. Paths are trimmed but repeats stay: "/x", " /x\n", "/y" count as 3.
    const std::vector<Case> cases = {
        {json::object(), {{"code", "bad_request"}, {"message", notAList}}, std::nullopt},
        {{{"paths", json::array()}}, {{"code", "bad_request"}, {"message", notAList}}, std::nullopt},
        {{{"paths", json::array({1})}}, {{"code", "bad_request"}, {"message", notAList}}, std::nullopt},
        {{{"paths", {"/a", nullptr}}}, {{"code", "bad_request"}, {"message", notAList}}, std::nullopt},
        {{{"paths", "/a"}}, {{"code", "bad_request"}, {"message", notAList}}, std::nullopt},
        {{{"paths", {" ", "\n\t"}}}, {{"code", "bad_request"}, {"message", allBlank}}, std::nullopt},
        {{{"paths", {"/a b", " "}}}, {{"copied", true}, {"count", 1}}, "/a b"},
        {{{"paths", {"/x", " /x\n", "/y"}}}, {{"copied", true}, {"count", 3}}, "/x\n/x\n/y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.dump());
        // Without this reset, a refused case would still see the text of the case before it.
        pasteboard->text.reset();
        const json reply = ask("files.copy_paths", c.args);
        EXPECT_EQ(reply.contains("error") ? reply["error"] : reply["result"], c.reply);
        EXPECT_EQ(pasteboard->text, c.text);
    }
    // A pasteboard that refuses the text is no error: the count stays 1 and copied turns false.
    pasteboard->acceptsText = false;
    EXPECT_EQ(result("files.copy_paths", {{"paths", json::array({"/a"})}}), (json{{"copied", false}, {"count", 1}}));
}

TEST_F(FileCommandsTest, ClipboardAnswersTheThreeListsAndCopiesOnlyWhatItFound) {
    const json empty = result("files.clipboard", {{"copy", true}});
    EXPECT_EQ(empty, (json{{"files", json::array()}, {"images", json::array()}, {"text_paths", json::array()},
                           {"paths", json::array()}, {"copied", false}}));
    // Asking for a copy when nothing was found must not wipe what the user had on the clipboard.
    EXPECT_EQ(pasteboard->replacements, 0);

    pasteboard->files = {"/a", "/b"};
    pasteboard->text = "/ignored";
    // The number 1 counts as true for copy.
    const json found = result("files.clipboard", {{"copy", 1}});
    EXPECT_EQ(found, (json{{"files", {"/a", "/b"}}, {"images", json::array()}, {"text_paths", json::array()},
                           {"paths", {"/a", "/b"}}, {"copied", true}}));
    EXPECT_EQ(pasteboard->text, "/a\n/b");
    EXPECT_TRUE(pasteboard->files.empty());

    // The copy gave text naming files that do not exist: nothing left.
    EXPECT_EQ(result("files.clipboard")["paths"], json::array());
}

TEST_F(FileCommandsTest, PickPassesTheFlagsAndPromptAndReportsACancel) {
    const json cancelled = result("files.pick", {{"prompt", "   "}, {"copy", true}});
    EXPECT_EQ(cancelled, (json{{"paths", json::array()}, {"cancelled", true}, {"copied", false}}));
    EXPECT_EQ(pasteboard->replacements, 0);

    // Picked paths are normalised and then freed of repeats: "/p/./q" becomes "/p/q", which is
    // already there, and "/p/r/../s" becomes "/p/s", so three answers give two paths.
    filePicker->answer = {"/p/q", "/p/./q", "/p/r/../s"};
    const json picked = result("files.pick", {{"prompt", " Hand over\n"}, {"multiple", 0}, {"directories", 1}, {"copy", true}});
    EXPECT_EQ(picked, (json{{"paths", {"/p/q", "/p/s"}}, {"cancelled", false}, {"copied", true}}));
    EXPECT_EQ(pasteboard->text, "/p/q\n/p/s");

    result("files.pick", {{"prompt", 7}, {"directories", "yes"}});
    // The fields are multiple, directories and prompt. A blank or non-text prompt falls back to
    // "Use Files", a missing multiple means true, and "yes" is no flag, so directories stays
    // false.
    EXPECT_EQ(filePicker->requests, (std::vector<FilePickRequest>{
                                        {true, false, "Use Files"},
                                        {false, true, "Hand over"},
                                        {true, false, "Use Files"},
                                    }));
}

} // namespace
} // namespace qvn
