// The open panel as Qt's file dialog on the offscreen platform: it opens
// without an event loop of its own, and closing it resumes the pick. The
// dialog's grab is kept as build/test-output/file-picker.png.

#include "Shell/AppDelegateFixture.hpp"
#include "QVNCore/Async/ManualExecutor.hpp"
#include "QuorvaneApp/Desktop/QtFilePicker.hpp"
#include "QVNCore/Async/Detached.hpp"
#include "support/TextFile.hpp"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QLabel>

#include <gtest/gtest.h>

namespace qvn {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<std::string>;

class QtFilePickerTest : public testing::PlatformFixture {
protected:
    // Starts a pick and returns its dialog, open while the pick waits.
    QFileDialog* start(bool multiple, bool directories) {
        pick_ = spawn(executor, picker.pickFiles(multiple, directories, "Use Files"));
        executor.runUntilIdle();
        return qobject_cast<QFileDialog*>(testing::visibleTopLevel("filePicker"));
    }

    // The pick's answer once the dialog has closed.
    Paths answer() {
        EXPECT_TRUE(executor.runUntil([&] { return pick_.isDone(); }, std::chrono::seconds(10)));
        return pick_.result();
    }

    ManualExecutor executor;
    QtFilePicker picker{executor};

private:
    SpawnHandle<Paths> pick_;
};

TEST_F(QtFilePickerTest, TheDialogOpensWindowModalAndACancelResumesThePickEmpty) {
    QFileDialog* dialog = start(true, false);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal) << "opened with open()";
    EXPECT_EQ(dialog->windowTitle(), "Choose Files");
    EXPECT_EQ(dialog->findChild<QLabel*>("pickerMessage")->text(), "Choose files to give to the agent.");
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), "Use Files");
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    // For a reviewer: the message above the list.
    fs::create_directories(QVN_TEST_OUTPUT_DIR);
    dialog->grab().save(QVN_TEST_OUTPUT_DIR "/file-picker.png");
    dialog->reject();
    EXPECT_EQ(answer(), Paths{});
}

TEST_F(QtFilePickerTest, AcceptedFilesAndWithFoldersAllowedAFolderComeBack) {
    testing::writeTextFile(home() / "a.txt", "a");
    fs::create_directories(home() / "folder");
    struct Case {
        bool directories;
        fs::path chosen;
        Paths expected;
    };
    for (const Case& c : {Case{false, home() / "a.txt", {(home() / "a.txt").string()}},
                          Case{true, home() / "folder", {(home() / "folder").string()}}}) {
        SCOPED_TRACE(c.chosen);
        QFileDialog* dialog = start(false, c.directories);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        dialog->setDirectory(QString::fromStdString(home().string()));
        dialog->selectFile(QString::fromStdString(c.chosen.string()));
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->click();
        EXPECT_EQ(answer(), c.expected);
    }

    // Without folders allowed, a folder is a place to go into, not a choice.
    QFileDialog* dialog = start(true, false);
    dialog->setDirectory(QString::fromStdString(home().string()));
    dialog->selectFile(QString::fromStdString((home() / "folder").string()));
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->click();
    EXPECT_TRUE(dialog->isVisible());
    dialog->reject();
    EXPECT_EQ(answer(), Paths{});
}

} // namespace
} // namespace qvn
