// The Files submenu and files.pick in the launched shell on the offscreen
// platform, with Qt's own clipboard and file dialog; and the laid-out bundle
// on a real X server (the X11 suite runs under xvfb-run with
// QT_QPA_PLATFORM=xcb), driven through its control socket only.

#include "Shell/AppDelegateFixture.hpp"
#include "support/ControlSocketClient.hpp"
#include "support/ChildGroup.hpp"
#include "support/LaunchedApp.hpp"
#include "support/TextFile.hpp"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <optional>
#include <thread>

namespace qvn {
namespace {

namespace fs = std::filesystem;
using testing::visibleTopLevel;

// Drives the file commands from the status menu and from the control socket. FileHandOffShellTest
// runs the delegate inside the test process, works Qt's file dialog as a user would, and reads the
// banner and the clipboard; there the test's thread is the app's too, so dialogs and replies come
// only while turn or turnUntil runs events. FileHandOffX11 starts the app as a process of its own
// and judges it by its replies, after polling until the first one arrives.
class FileHandOffShellTest : public testing::AppDelegateFixture {
protected:
    void SetUp() override {
        AppDelegateFixture::SetUp();
        // The clipboard is shared by the whole process and would still hold what an earlier test
        // copied; the first check below needs it empty.
        QGuiApplication::clipboard()->clear();
        launch();
    }

    // Chooses the entry of the status menu's Files submenu.
    void chooseFilesEntry(const QString& title) {
        delegate->statusItem()->showMenu(QPoint(0, 0));
        auto* menu = qobject_cast<QMenu*>(visibleTopLevel("statusMenu"));
        ASSERT_NE(menu, nullptr);
        for (QAction* entry : menu->actions()) {
            if (entry->text() != "Files") continue;
            // A title that matches nothing triggers nothing and fails nothing here; it shows up in
            // the caller's check of the banner or the dialog.
            for (QAction* item : entry->menu()->actions()) {
                if (item->text() == title) item->trigger();
            }
        }
        menu->close();
        turn();
    }

    // No value means that no banner is shown, which is different from a banner with empty text.
    std::optional<std::string> bannerText() const {
        const auto& banner = delegate->state().context().banner().value();
        return banner ? std::optional(banner->text) : std::nullopt;
    }

    QFileDialog* openPicker() {
        // The dialog opens during a later turn of the event loop. If it never does, the wait gives
        // up and the result is null, which the callers check.
        turnUntil([] { return visibleTopLevel("filePicker") != nullptr; });
        return qobject_cast<QFileDialog*>(visibleTopLevel("filePicker"));
    }
};

TEST_F(FileHandOffShellTest, CopyPathsFromClipboardSaysWhatItCopied) {
    chooseFilesEntry("Copy Paths from Clipboard");
    EXPECT_EQ(bannerText(), "No files, images or paths on the clipboard.");

    testing::writeTextFile(home() / "notes.txt", "n");
    const std::string path = (home() / "notes.txt").string();
    QGuiApplication::clipboard()->setText(QString::fromStdString(path));
    chooseFilesEntry("Copy Paths from Clipboard");
    EXPECT_EQ(bannerText(), "Copied 1 path(s) to the clipboard.");
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), path);
}

TEST_F(FileHandOffShellTest, PickFilesAskForFilesAndACancelShowsNoBanner) {
    testing::writeTextFile(home() / "a.txt", "a");
    chooseFilesEntry("Pick Files and Copy Paths…");
    QFileDialog* dialog = openPicker();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), "Use Files");
    dialog->reject();
    turn();
    EXPECT_EQ(bannerText(), std::nullopt);

    chooseFilesEntry("Pick Files and Copy Paths…");
    dialog = openPicker();
    ASSERT_NE(dialog, nullptr);
    // The bare name typed below is resolved against this folder.
    dialog->setDirectory(QString::fromStdString(home().string()));
    // Typed, as the name field has the focus.
    dialog->findChild<QLineEdit*>("fileNameEdit")->setText("a.txt");
    // Found by its standard role, since its label has been changed to Use Files.
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->click();
    EXPECT_TRUE(turnUntil([&] { return bannerText().has_value(); }));
    EXPECT_EQ(bannerText(), "Copied 1 path(s) to the clipboard.");
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), (home() / "a.txt").string());
}

// The command waits for the dialog without blocking the app, and its
// cancel answers the request.
TEST_F(FileHandOffShellTest, FilesPickOverTheSocketResumesWhenTheDialogIsCancelled) {
    // Set on the client thread and polled on this one, hence atomic. The reply itself is plain, as
    // it is read only after the join.
    std::atomic<bool> done{false};
    std::optional<std::string> reply;
    // The exchange blocks until the answer comes, and the app needs this thread's event loop to
    // give one, so the request is sent from another thread.
    std::thread client([&] {
        reply = testing::controlExchange(delegate->controlSocketPath().string(),
                                         R"({"id":"p","command":"files.pick","args":{"directories":true}})" "\n", false);
        done = true;
    });
    QFileDialog* dialog = openPicker();
    // Not an ASSERT: returning from here would destroy a thread that is still joinable, which ends
    // the whole process.
    EXPECT_NE(dialog, nullptr);
    EXPECT_FALSE(done.load());
    if (dialog) dialog->reject();
    // Events must run until the reply is in. Joining straight away would block the loop that has
    // to send it.
    EXPECT_TRUE(turnUntil([&] { return done.load(); }));
    client.join();
    ASSERT_TRUE(reply);
    EXPECT_EQ(nlohmann::json::parse(*reply)["result"],
              (nlohmann::json{{"paths", nlohmann::json::array()}, {"cancelled", true}, {"copied", false}}));
}

class FileHandOffX11 : public testing::PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        ASSERT_EQ(qgetenv("QT_QPA_PLATFORM"), "xcb") << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
    }

    std::optional<std::string> exchange(const nlohmann::json& request) const {
        // dump() without indentation puts the request on one line, and the newline ends it.
        return testing::controlExchange((configDir() / "control.sock").string(), request.dump() + "\n", false);
    }

    nlohmann::json result(const nlohmann::json& request) {
        const auto reply = exchange(request);
        if (!reply || reply->empty()) {
            // ASSERT cannot be used in a function that returns a value. The null returned instead
            // makes the caller's comparison fail too, where parsing an empty reply would throw.
            ADD_FAILURE() << "no reply to " << request.dump();
            return nullptr;
        }
        const nlohmann::json parsed = nlohmann::json::parse(*reply);
        EXPECT_EQ(parsed.value("ok", false), true) << parsed.dump();
        return parsed.value("result", nlohmann::json());
    }
};

TEST_F(FileHandOffX11, PathsCopiedOverTheSocketComeBackFromTheClipboard) {
    // The space in the name shows that a path is carried whole and not split.
    const fs::path file = home() / "report one.txt";
    testing::writeTextFile(file, "r");
    const testing::LaunchedApp app(*this, {{"QVN_SKIP_SETUP", "1"}});
    // The process has started by now, but its socket may not be listening yet, so status is asked
    // until a reply comes.
    ASSERT_TRUE(testing::waitUntil([&] { return exchange({{"id", "0"}, {"command", "status"}}).has_value(); }))
        << "the app never answered on its control socket";

    // Two paths go in and the blank one is dropped, so the count is 1.
    EXPECT_EQ(result({{"id", "1"}, {"command", "files.copy_paths"}, {"args", {{"paths", {file.string(), " "}}}}}),
              (nlohmann::json{{"copied", true}, {"count", 1}}));
    EXPECT_EQ(result({{"id", "2"}, {"command", "files.clipboard"}, {"args", nlohmann::json::object()}})["text_paths"],
              nlohmann::json::array({file.string()}));
}

} // namespace
} // namespace qvn
