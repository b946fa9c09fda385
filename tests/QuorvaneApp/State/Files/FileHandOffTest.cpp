// The status menu's Files entries on the app's context, with an in-memory
// pasteboard and a scripted picker, the context alone: the banners they
// show, and none for a cancelled pick.

#include "../AppStateFixture.hpp"
#include "QuorvaneApp/State/Files/FileHandOff.hpp"
#include "support/TextFile.hpp"

#include <gtest/gtest.h>

namespace qvn {
namespace {

class FileHandOffTest : public testing::AppStateFixture {
protected:
    void SetUp() override {
        // The base fixture has to be set up first. The context shares its pasteboard and picker,
        // so a test can script them and read them back after the context exists.
        AppStateFixture::SetUp();
        AppContext::Uses uses;
        uses.pasteboard = pasteboard;
        uses.filePicker = filePicker;
        context = std::make_shared<AppContext>(executor, std::move(uses));
    }

    // Any tone other than error is written as "(info)".
    std::optional<std::string> bannerText() {
        const auto& banner = context->banner().value();
        if (!banner) return std::nullopt;
        return banner->text + (banner->tone == Tone::error ? " (error)" : " (info)");
    }

    std::shared_ptr<AppContext> context;
};

TEST_F(FileHandOffTest, CopyClipboardPathsSaysWhatItCopied) {
    const std::string file = (home() / "a.txt").string();
    testing::writeTextFile(file, "a");
    copyClipboardPaths(*context);
    EXPECT_EQ(bannerText(), "No files, images or paths on the clipboard. (error)");

    // The missing path is dropped, so the count is 1 and the text is replaced with the one path
    // that exists.
    pasteboard->text = "/nowhere\n" + file;
    copyClipboardPaths(*context);
    EXPECT_EQ(bannerText(), "Copied 1 path(s) to the clipboard. (info)");
    EXPECT_EQ(pasteboard->text, file);

    // The pasteboard still holds the path from the copy above, so reading succeeds and only the
    // write fails.
    pasteboard->acceptsText = false;
    copyClipboardPaths(*context);
    EXPECT_EQ(bannerText(), "Could not write the paths to the clipboard. (error)");
}

TEST_F(FileHandOffTest, PickFilesAndCopyAsksForFilesOnlyAndIsSilentWhenCancelled) {
    // With no answer scripted, the pick counts as cancelled: no banner, and the pasteboard is not
    // replaced.
    finish(pickFilesAndCopy(context));
    EXPECT_EQ(bannerText(), std::nullopt);
    EXPECT_EQ(pasteboard->replacements, 0);

    // These paths don't exist on disk, yet both are copied: picked files are not checked the way
    // clipboard text is.
    filePicker->answer = {"/p/a", "/p/b"};
    finish(pickFilesAndCopy(context));
    EXPECT_EQ(bannerText(), "Copied 2 path(s) to the clipboard. (info)");
    EXPECT_EQ(pasteboard->text, "/p/a\n/p/b");
    // Two equal requests, as the cancelled pick asked for the same thing.
    EXPECT_EQ(filePicker->requests, (std::vector<FilePickRequest>(2, {true, false, "Use Files"})));
}

} // namespace
} // namespace qvn
