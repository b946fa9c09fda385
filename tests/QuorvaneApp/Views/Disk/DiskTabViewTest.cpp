// The Disk tab on Qt's offscreen platform over the blockers-and-disk and
// workload parts (and those under them): catalogue
// folders in the test's own home, measured by the real du, deleted by the
// real cleanup, purge through the root's osascript and purge stand-ins, and
// the recording workspace opener.

#include "QuorvaneApp/Views/Disk/DiskTabView.hpp"

#include "QuorvaneApp/Views/Kit/ConfirmDialog.hpp"
#include "QuorvaneApp/Views/Kit/KitButton.hpp"
#include "QVNCore/Async/Detached.hpp"
#include "Views/ViewFixture.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <fstream>

namespace qvn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Drives the tab through its own buttons and judges the outcome by the folders left on disk, the
// banner in the shared context and the opener's record of paths. The fixture plants cache folders,
// points disk measuring at a script that can be held back, and finishes one scan before it builds
// the tab, so the first rows rest on measured sizes. Tests find a button by row and name, click
// it, then run the executor until the background work has ended. The script waits on a marker
// file, which lets a test act while a scan is surely still running.
class DiskTabViewTest : public testing::ViewFixture {
protected:
    void SetUp() override {
        ViewFixture::SetUp();
        // Real bytes are written because du counts allocated blocks: this file is 2 MiB, the
        // others a few KiB at most.
        plant(".npm/_cacache/index", 2048 * 1024);
        plant(".npm/_logs/debug.log", 10);
        plant(".ollama/models/blob", 4096);
        plant(".cache/pip/wheel", 4096);
        AppEnvironment& environment = parts().environment;
        // du, once the test lets the scans through.
        const fs::path meter = home() / "held-du";
        // The stream is a temporary, closed at the end of the statement, so the script is complete
        // before anything runs it. Its exec hands du's output and exit status straight to the
        // caller.
        std::ofstream(meter) << "#!/bin/sh\nwhile [ -e '" << held().string() << "' ]; do sleep 0.02; done\n"
                             << "exec /usr/bin/du \"$@\"\n";
        // A file made by a stream has no execute bit, and the scan starts this one as a program.
        fs::permissions(meter, fs::perms::owner_all);
        environment.diskUsage.executable = meter.string();
        finish(parts().blockers().scanDisk());
        tab = std::make_unique<DiskTabView>(parts().blockers(), parts().workload(), parts().context().workspaceOpener());
        tab->resize(720, 1000);
        tab->show();
        settle();
    }
    void TearDown() override {
        // The tab was built on the fixture's parts, so it goes before the base class tears down.
        tab.reset();
        ViewFixture::TearDown();
    }
    // While this file exists, scans wait before they measure.
    fs::path held() const { return home() / "hold-scans"; }
    void plant(const fs::path& relativePath, std::size_t bytes) const {
        fs::create_directories((home() / relativePath).parent_path());
        std::ofstream(home() / relativePath) << std::string(bytes, 'x');
    }
    template <class T>
    void finish(Task<T> task) {
        auto handle = spawn(executor, std::move(task));
        ASSERT_TRUE(executor.runUntil([&] { return handle.isDone(); }, 20s));
        settle();
    }
    // A button of one row, by its accessible name or else its text.
    QAbstractButton* button(const std::string& row, const QString& name) const {
        auto* widget = tab->findChild<QWidget*>(QString::fromStdString("row." + row));
        if (!widget) return nullptr;
        for (QAbstractButton* each : widget->findChildren<QAbstractButton*>()) {
            if ((each->accessibleName().isEmpty() ? each->text() : each->accessibleName()) == name) return each;
        }
        return nullptr;
    }
    void click(const std::string& row, const QString& name) {
        QAbstractButton* found = button(row, name);
        ASSERT_NE(found, nullptr) << row << " " << name.toStdString();
        found->click();
        settle();
    }
    std::optional<std::string> bannerText() {
        const auto& banner = parts().context().banner().value();
        return banner ? std::optional(banner->text) : std::nullopt;
    }
    RecordingWorkspaceOpener& opener() {
        // A cast to a reference throws std::bad_cast if the context holds another kind of opener,
        // rather than giving null.
        return dynamic_cast<RecordingWorkspaceOpener&>(parts().context().workspaceOpener());
    }

    std::unique_ptr<DiskTabView> tab;
};

TEST_F(DiskTabViewTest, ConfirmDeletesOnlyTheCacheFolderAndRescans) {
    EXPECT_EQ(button("ollama", "Delete"), nullptr) << "open only";
    click("npm", "Delete");
    ASSERT_NE(button("npm", "Confirm"), nullptr);
    EXPECT_EQ(button("npm", "Delete"), nullptr);
    int scans = 0;
    // Counts only changes to true, so the end of a scan adds nothing.
    const Subscription watch = parts().blockers().scanningDisk().subscribe([&](bool on) { scans += on ? 1 : 0; });
    click("npm", "Confirm");
    EXPECT_FALSE(tab->model().confirming()) << "cleared before the deletion runs";
    // Waits for both: the banner alone would not show that the rescan is over.
    ASSERT_TRUE(executor.runUntil([&] { return bannerText() && !parts().blockers().scanningDisk().value(); }, 20s));
    settle();
    EXPECT_TRUE(bannerText()->starts_with("Freed ")) << *bannerText();
    EXPECT_EQ(scans, 1);
    EXPECT_FALSE(fs::exists(home() / ".npm/_cacache"));
    // The row stands for .npm, but only _cacache inside it may go; its sibling _logs has to
    // survive.
    EXPECT_TRUE(fs::exists(home() / ".npm/_logs/debug.log"));
    EXPECT_TRUE(fs::exists(home() / ".ollama/models/blob"));
    EXPECT_TRUE(fs::exists(home() / ".cache/pip/wheel"));
    EXPECT_NE(button("npm", "Delete"), nullptr) << "the rescanned row";
}

TEST_F(DiskTabViewTest, ConfirmWhileAScanRunsDeletesNothing) {
    click("pip", "Delete");
    // The marker must exist before the scan is spawned, or du could finish before the click on
    // Confirm.
    std::ofstream(held()) << "";
    auto scanning = spawn(executor, parts().blockers().scanDisk());
    ASSERT_TRUE(executor.runUntil([&] { return parts().blockers().scanningDisk().value(); }, 10s));
    settle();
    click("pip", "Confirm");
    // Removed before the wait below, since the script loops for as long as the marker exists.
    fs::remove(held());
    ASSERT_TRUE(executor.runUntil([&] { return scanning.isDone(); }, 20s));
    settle();
    EXPECT_TRUE(fs::exists(home() / ".cache/pip/wheel"));
    EXPECT_FALSE(bannerText());
    // Delete is back, so the refused confirmation was dropped and does not linger for a later
    // click.
    EXPECT_NE(button("pip", "Delete"), nullptr);
}

TEST_F(DiskTabViewTest, PurgeThenCancelRunsNothing) {
    KitButton* purge = nullptr;
    for (QAbstractButton* each : tab->findChildren<QAbstractButton*>()) {
        // The ellipsis tells the tab's button from the question's own, which reads plain "Purge".
        if (each->text() == "Purge…") purge = dynamic_cast<KitButton*>(each);
    }
    ASSERT_NE(purge, nullptr);
    purge->click();
    settle();
    ASSERT_NE(tab->purgeQuestion(), nullptr);
    EXPECT_TRUE(tab->model().confirmPurge());
    EXPECT_EQ(tab->purgeQuestion()->destructiveButton()->text(), "Purge");
    tab->purgeQuestion()->cancelButton()->click();
    settle();
    EXPECT_FALSE(tab->model().confirmPurge());
    EXPECT_FALSE(readRootFile("var/purge.json"));
    EXPECT_FALSE(bannerText());
}

TEST_F(DiskTabViewTest, TheFinderButtonRevealsThePathAsListed) {
    click("ollama", "Show Ollama models in Finder");
    click("npm", "Show npm cache in Finder");
    // In click order, and the listed folders themselves, not the deeper ones planted in them such
    // as .ollama/models.
    EXPECT_EQ(opener().revealed, (std::vector<std::string>{(home() / ".ollama").string(), (home() / ".npm").string()}));
}

} // namespace
} // namespace qvn
