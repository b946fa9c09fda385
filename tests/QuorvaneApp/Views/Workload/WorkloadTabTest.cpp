// The Workload tab on Qt's offscreen platform over the session, workload and
// agent-lease parts (and those under them), the workload part answering
// alone but for a dashboard that shows its memory while the test samples:
// samples from the real sampler of apps the test starts (a shell app with
// one child in a bundle of its own name), or published as a fixture gives
// them. Clicks land on the viewport at the rectangles the delegate paints.

#include "QuorvaneApp/Views/Workload/WorkloadTabView.hpp"

#include "QuorvaneApp/Snap/Fixture/PartFixtureFields.hpp"
#include "QuorvaneApp/Views/Kit/ConfirmDialog.hpp"
#include "QuorvaneApp/Views/Workload/WorkloadCellDelegate.hpp"
#include "QuorvaneApp/Views/Workload/WorkloadTableModel.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"
#include "QVNCore/Agents/AgentRulesStore.hpp"
#include "QVNCore/Support/Json.hpp"
#include "QVNCore/Workload/RulesStore.hpp"
#include "QVNCore/Workload/SampleSnapshot.hpp"
#include "QVNCore/Workload/TaskpolicyRunner.hpp"
#include "State/WorkloadAloneAbove.hpp"
#include "support/FakeAppBundle.hpp"
#include "support/OwnProcesses.hpp"
#include "support/ProcessWait.hpp"
#include "Views/ViewFixture.hpp"

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <sched.h>

#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <utility>

namespace qvn {
namespace {

using namespace std::chrono_literals;
using testing::processState;

// Notes the lines the tab's own delegate paints, painting through it.
class PaintedLines final : public QStyledItemDelegate {
public:
    explicit PaintedLines(const QAbstractItemDelegate& painter) : painter_(painter) {}
    // Called once for each painted cell, so a line with several columns comes here several times
    // and still counts once in the set.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        lines.insert(index.row());
        painter_.paint(painter, option, index);
    }
    // Forwarded so that swapping the delegate in doesn't change the table's measurements.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return painter_.sizeHint(option, index);
    }

    // Mutable because Qt declares paint() const, and noting the line happens inside it.
    mutable std::set<int> lines;

private:
    // Borrowed, not owned: the tab's delegate has to outlive this object.
    const QAbstractItemDelegate& painter_;
};

// A file that can't be opened reads as an empty string. The waits below count on that: a rules
// file not yet written holds no rule, and the children list of an ended process holds no child.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The bundle id is built from the name, as launch() does for real apps, so a test can find the row
// again with lineOf("com.example." + name). The pid is the same in each sampled app; a test that
// cares about pids sets its own.
nlohmann::json sampledApp(const std::string& name, double memMB) {
    return {{"name", name}, {"bundleId", "com.example." + name}, {"kind", "app"}, {"memMB", memMB},
            {"memPercent", 1.0}, {"cpu", 1.0}, {"processCount", 1}, {"pids", {100000}}, {"core", "full"}};
}

nlohmann::json sample(const std::vector<nlohmann::json>& apps) {
    return {{"apps", apps}, {"cpuExact", true}, {"system", {{"totalRAMMB", 16384}}}};
}

class WorkloadTabTest : public testing::ViewFixture {
protected:
    // Rules reach real processes: the taskpolicy stand-in, and the running
    // apps as the workspace lists them.
    void applyRulesForReal() {
        // The environment has to be set before the first part is made, so a test calls this before
        // show(), publish() or anything else that asks for a part.
        parts().environment.taskpolicy = std::make_shared<TaskpolicyRunner>(executor);
        parts().environment.appListing = std::make_shared<WorkspaceAppListing>();
    }
    void TearDown() override {
        // The tab and the object above the workload part both work on the parts, so they go first.
        // The processes end only after the parts are gone, so no part is left watching them end.
        tab.reset();
        above.reset();
        dropParts();
        processes_.clear();
        ViewFixture::TearDown();
    }
    // With `sampling`, the dashboard above the workload part shows its
    // memory, so Refresh samples; without, a fixture's fields stay as
    // published.
    WorkloadTabView& show(int width = 1000, int height = 900, bool sampling = true) {
        // Built here and not in SetUp, which leaves a test room to change the environment or
        // publish fields before the tab exists. The tab gets its size before it is shown, so its
        // first layout already has the wanted width.
        above.emplace(parts().context(), parts().workload());
        above->onScreen = sampling;
        tab = std::make_unique<WorkloadTabView>(parts().session(), parts().workload(), parts().leases());
        tab->resize(width, height);
        tab->show();
        settle();
        return *tab;
    }
    template <class Condition>
    bool waitFor(Condition condition) {
        // The executor and Qt's queue are separate, and the executor's wait doesn't take Qt's
        // events by itself, so the condition handles them each time it is asked. The 20 s bound
        // the wait when the condition never holds.
        const bool held = executor.runUntil([&] {
            QApplication::processEvents();
            return condition();
        }, 20s);
        // Settling can deliver another sample and move rows after the condition held. A caller
        // that goes on to use a line should look it up by its id again instead of keeping the
        // number.
        settle();
        return held;
    }
    // Writes the fields straight into the parts, without the sampler, so a test chooses exact
    // figures and names only the fields it wants changed.
    void publish(const nlohmann::json& fields) {
        applyPartFields(parts(), fields);
        settle();
    }

    // A shell app with one child (sleep, or `child`); its name is the
    // bundle's.
    std::string launch(const std::string& child = "sleep") {
        // The suffix keeps this app's rows and rules apart from those of other apps running at the
        // same time.
        const std::string name = "Foo" + testing::uniqueSuffix();
        bundles_.push_back(std::make_unique<testing::FakeAppBundle>(
            root(), name,
            testing::plistText("CFBundleIdentifier", "com.example." + name) + testing::plistText("CFBundleName", name),
            "", "/bin/sh"));
        // With the child in the background and the shell in wait, the tree stays at two processes.
        // A shell given only "sleep 30" may replace itself with it, which would leave one.
        processes_.push_back(bundles_.back()->launch({"-c", child + " 30 & wait"}));
        return name;
    }
    // A copy of `program` outside any bundle, under `name`.
    std::filesystem::path bareCopy(const std::string& name, const std::filesystem::path& program = "/bin/sleep") {
        // The canonical path has its symbolic links resolved, as the kernel reports a program's
        // path. copy_file throws when the target exists, so a test can use each name once.
        const std::filesystem::path folder = std::filesystem::canonical(home()) / "bin";
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(program, folder / name);
        return folder / name;
    }
    // Only the file name is taken from the default location; the folder is the test's own
    // configuration folder.
    std::string fileText(const std::filesystem::path& defaultURL) const {
        return readFile(configDir() / defaultURL.filename());
    }
    // The tests wait on three keys: "rules" for app rules, "agentRules" for agent rules and
    // "memory" for freezing and killing.
    bool idle(const std::string& key) { return !parts().session().context().busy().contains(key); }
    std::string bannerText() {
        const auto& shown = parts().session().context().banner().value();
        return shown ? shown->text : "";
    }
    // Opens the row's context menu as a right click would.
    QMenu& contextMenu(int line) {
        QTableView& table = tab->table();
        const QPoint point = table.visualRect(tab->model().index(line, 0)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, table.viewport()->mapToGlobal(point));
        // Sent to the viewport, because the point is in its coordinates and a scrolling view gets
        // its mouse and menu events there.
        QApplication::sendEvent(table.viewport(), &event);
        settle();
        // Menus opened earlier may still be children of the table. Children are listed in the
        // order they were added, so the last is the one just opened.
        const auto menus = table.findChildren<QMenu*>(Qt::FindDirectChildrenOnly);
        EXPECT_FALSE(menus.empty());
        return *menus.back();
    }
    // Searches depth first through the submenus and returns the first exact match; an entry that
    // opens a submenu is compared by its own title before its contents are.
    static QAction* item(const QMenu& menu, const QString& text) {
        for (QAction* action : menu.actions()) {
            if (action->text() == text) return action;
            if (action->menu() != nullptr) {
                if (QAction* inner = item(*action->menu(), text)) return inner;
            }
        }
        return nullptr;
    }
    // Picks the item and lets its action run.
    void choose(const QMenu& menu, const QString& text) {
        // The check returns from this helper alone, so a missing item is reported with its text
        // and nothing is triggered.
        QAction* action = item(menu, text);
        ASSERT_NE(action, nullptr) << text.toStdString();
        action->trigger();
        settle();
    }
    // Waits for a new sample, taken a moment of virtual time after the last
    // one; the wait's settling lets the tab show it.
    void refresh() {
        // A copy, not a reference: the published value is replaced by the new sample, and a
        // reference would then compare the new sample with itself.
        const std::optional<SampleSnapshot> before = parts().workload().memory().value();
        // Samples are told apart by their timestamps, and virtual time stands still unless it is
        // advanced. Without this step two samples could carry the same time and the wait would
        // never see the second.
        executor.advance(1ms);
        click(*refreshButton());
        ASSERT_TRUE(waitFor([&] {
            const std::optional<SampleSnapshot>& now = parts().workload().memory().value();
            return now && (!before || now->timestamp != before->timestamp);
        }));
    }
    QAbstractButton* refreshButton() const {
        for (QAbstractButton* button : tab->findChildren<QAbstractButton*>()) {
            if (button->accessibleName() == "Refresh workload sample") return button;
        }
        return nullptr;
    }
    void click(QAbstractButton& button) {
        button.click();
        settle();
    }
    // Waits for a sample that holds the app.
    int lineOf(const std::string& name) {
        int line = -1;
        waitFor([&] {
            // Cleared on each try, since a row found in an earlier try may have moved or gone.
            line = -1;
            for (int row = 0; row < tab->model().rowCount(); ++row) {
                // A row without sampled figures doesn't count: the callers go on to read the pids
                // and the rule controls that come from the sample.
                const WorkloadCells& cells = tab->model().cells(row);
                if (cells.row.name == name && cells.row.sample) line = row;
            }
            // Asks for a new sample only after a miss, so an app that is already listed is found
            // without sampling again. If the wait runs out the answer is -1, which the callers
            // check.
            if (line < 0) spawn(executor, parts().workload().refreshMemory(false));
            return line >= 0;
        });
        return line;
    }
    const WorkloadCells& cells(int line) const { return tab->model().cells(line); }
    // Clicks the painted control of the cell: a chip, the menu label, or
    // 0 Freeze/Unfreeze and 1 Kill.
    void clickPart(int line, WorkloadColumn column, int part) {
        QTableView& table = tab->table();
        const QRect rect = table.visualRect(tab->model().index(line, static_cast<int>(column)));
        // The rectangles are worked out from the cell's current contents and place, so the click
        // lands right after a resize or a change from chips to a menu. The part's number is its
        // position in that list, and one past the end fails the test before any click.
        const auto parts = cellPartsAt(cells(line), column, rect);
        ASSERT_LT(static_cast<std::size_t>(part), parts.size());
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, parts[static_cast<std::size_t>(part)].rect.center().toPoint());
        settle();
    }
    // Only for rows that have actions; the optional is read without a check.
    std::string firstButtonTitle(int line) const { return cells(line).actions->freezeOrUnfreeze.title.text; }
    QStringList labels(const QWidget& widget) const {
        QStringList texts;
        for (const QLabel* label : widget.findChildren<QLabel*>()) {
            // Asks about visibility relative to the given widget, so labels hidden on purpose are
            // left out while the texts still count if the widget itself isn't on screen.
            if (label->isVisibleTo(&widget)) texts << label->text();
        }
        return texts;
    }
    // The app's main process and its child.
    std::vector<pid_t> pids(int line) const {
        // The sample's first pid is the app's main process. Its direct children are added from
        // /proc; grandchildren aren't followed, and launch() starts none.
        std::vector<pid_t> tree = cells(line).row.sample->pids;
        const pid_t main = tree.front();
        // The shell may be sampled before it has started its child, so this waits until the kernel
        // lists one.
        waitUntil([&] { return !readFile(childrenFile(main)).empty(); });
        std::istringstream children(readFile(childrenFile(main)));
        for (pid_t child = 0; children >> child;) tree.push_back(child);
        return tree;
    }
    // For pid 4120 this is /proc/4120/task/4120/children: the main thread has the process's own
    // number, and the file lists child pids separated by spaces.
    static std::string childrenFile(pid_t pid) {
        return "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children";
    }
    // Waits in real time for the kernel and doesn't run the executor, so it suits only conditions
    // that need no work from the parts; waitFor() is for the others.
    static bool waitUntil(const std::function<bool()>& condition) { return testing::waitUntil(condition, 10s); }
    // A process that has ended has no state and so matches no letter. The letters are the
    // kernel's: S sleeping, T stopped, Z ended but not yet collected by its parent.
    bool allInState(const std::vector<pid_t>& pids, char wanted) const {
        return std::ranges::all_of(pids, [&](pid_t pid) { return processState(pid) == wanted; });
    }
    // For a pid that no longer exists the call gives -1, which equals no policy, so an ended
    // process fails the check.
    static bool allScheduled(const std::vector<pid_t>& pids, int policy) {
        return std::ranges::all_of(pids, [&](pid_t pid) { return ::sched_getscheduler(pid) == policy; });
    }
    // Each pid with its scheduling policy and state, for a failure's message.
    static std::string policiesAndStates(const std::vector<pid_t>& pids) {
        std::string text;
        for (const pid_t pid : pids) {
            const std::optional<char> state = processState(pid);
            text += "\npid " + std::to_string(pid) + ": policy " + std::to_string(::sched_getscheduler(pid)) +
                    ", state " + (state ? std::string(1, *state) : "gone");
        }
        return text;
    }
    bool tableHidden(WorkloadColumn column) const { return tab->table().isColumnHidden(static_cast<int>(column)); }
    int sectionWidth(WorkloadColumn column) const {
        return tab->table().horizontalHeader()->sectionSize(static_cast<int>(column));
    }

    // Optional because its constructor asks for parts, and those must not be made before the test
    // has set up its environment.
    std::optional<testing::WorkloadAloneAbove> above;
    std::unique_ptr<WorkloadTabView> tab;

private:
    // Declared before the processes, so the bundles are destroyed after them: a running app's
    // folder goes only once the app has ended.
    std::vector<std::unique_ptr<testing::FakeAppBundle>> bundles_;
    std::vector<std::unique_ptr<testing::ChildGroup>> processes_;
};

TEST_F(WorkloadTabTest, ColumnsFollowTheMeasuredWidthOfTheTableCard) {
    publish(nlohmann::json::parse(readFile(QVN_FIXTURES_DIR "/busy-table.json")));
    ASSERT_TRUE(parts().session().config().value().agentNativeRules);
    ASSERT_EQ(parts().leases().agentRulesState().value().sessions.size(), 2u);
    // A tab that was never shown has measured no width, so it must fall back to the layout for
    // width 0, the narrowest one.
    WorkloadTabView unshown(parts().session(), parts().workload(), parts().leases());
    EXPECT_EQ(unshown.model().layout(), WorkloadTab::columnLayout(0, false));
    EXPECT_EQ(unshown.model().layout().memory, 58);
    EXPECT_EQ(unshown.model().layout().core, 92);

    show(1000, 900, false);
    // What the window is wider than the table card. Were the card 960 wide in the window of 1000,
    // this would be 40, and the case of 480 would resize the window to 520.
    const int chrome = tab->width() - static_cast<int>(tab->viewState().tableWidth);
    struct Case {
        int tableWidth;
        bool procs;
        bool agents;
        int memory;
        int core;
    };
    // The columns grow in steps: between 480 and 560 the memory column widens, by 610 the core
    // column has room for chips, by 700 the process count appears, and by 980 the agent columns
    // do.
    for (const Case& expected : {Case{480, false, false, 58, 92}, Case{560, false, false, 74, 92},
                                 Case{610, false, false, 74, 226}, Case{700, true, false, 74, 226},
                                 Case{980, true, true, 74, 226}}) {
        tab->resize(expected.tableWidth + chrome, 900);
        settle();
        SCOPED_TRACE(expected.tableWidth);
        EXPECT_EQ(tab->viewState().tableWidth, expected.tableWidth);
        EXPECT_EQ(tableHidden(WorkloadColumn::procs), !expected.procs);
        EXPECT_EQ(tableHidden(WorkloadColumn::project), !expected.agents);
        // A table section is 6 wider than the layout's column: 58 becomes 64, 74 becomes 80, 92
        // becomes 98 and 226 becomes 232.
        EXPECT_EQ(sectionWidth(WorkloadColumn::memory), expected.memory + 6);
        EXPECT_EQ(sectionWidth(WorkloadColumn::core), expected.core + 6);
        // The chips come with the wide core column: the cases of 480 and 560 get one menu, those
        // from 610 up get the chips.
        const bool chips = expected.tableWidth >= 600;
        const int orca = tab->model().lineOf("com.example.orca");
        EXPECT_EQ(cells(orca).controls,
                  chips ? WorkloadTab::RuleControls::appChips : WorkloadTab::RuleControls::appMenu);
    }
}

TEST_F(WorkloadTabTest, BeforeTheFirstSampleItSaysSamplingThenRefreshBringsRowsAndAQueryFilters) {
    show();
    // Two labels say it at once, so both have to be there before any sample has arrived.
    EXPECT_EQ(labels(*tab).count("Sampling…"), 2);
    EXPECT_TRUE(labels(*tab).contains("0 apps · 0.0 cores busy"));
    for (QAbstractButton* button : tab->findChildren<QAbstractButton*>()) {
        if (button->text().startsWith("Unfreeze All")) {
            EXPECT_FALSE(button->isEnabled());
        }
    }

    const std::string name = launch();
    refresh();
    ASSERT_GE(lineOf(name), 0);

    // No settling is needed between the typing and the check: the model has to be filtered by the
    // time setText() returns.
    tab->searchField().setText("no-such-app-anywhere");
    EXPECT_EQ(tab->model().rowCount(), 0);
    EXPECT_TRUE(labels(*tab).contains("No apps match."));
    tab->searchField().setText(QString::fromStdString(name));
    EXPECT_EQ(tab->model().rowCount(), 1);
}

TEST_F(WorkloadTabTest, AThousandRowsPaintOnlyWhatIsOnScreenAndANewSampleKeepsThePlace) {
    std::vector<nlohmann::json> apps;
    for (int index = 0; index < 1000; ++index) apps.push_back(sampledApp("App" + std::to_string(index), 5000 - index));
    publish({{"memory", sample(apps)}});
    show(1000, 800);
    ASSERT_EQ(tab->model().rowCount(), 1000);

    // The scroll area around the table does the scrolling, not the table itself, so positions are
    // read from the outer bar and the outer viewport.
    QScrollBar& bar = *tab->scrollArea().verticalScrollBar();
    const int onScreen = tab->scrollArea().viewport()->height() / workloadRowHeight(tab->viewState().tableWidth);
    PaintedLines painted(tab->delegate());
    tab->table().setItemDelegate(&painted);
    tab->table().viewport()->repaint();
    // Put back before the test goes on: a view doesn't own its delegate, and this one is a local
    // that ends with the test.
    tab->table().setItemDelegate(&tab->delegate());
    EXPECT_GT(painted.lines.size(), 0u);
    // The two extra lines are those cut by the upper and lower edge. With a viewport 600 high and
    // rows of 40, 15 fit and up to 17 may be painted.
    EXPECT_LE(painted.lines.size(), static_cast<std::size_t>(onScreen + 2));

    bar.setValue(bar.maximum());
    settle();
    const QRect last = tab->table().visualRect(tab->model().index(999, 0));
    // The row's place is known in the table's viewport; mapping it to the outer viewport tells
    // whether the last line is really in sight and not only laid out.
    const QPoint top = tab->table().viewport()->mapTo(tab->scrollArea().viewport(), last.topLeft());
    EXPECT_LE(top.y() + last.height(), tab->scrollArea().viewport()->height());
    EXPECT_GE(top.y(), 0);

    const int position = bar.value();
    const QSignalSpy resets(&tab->model(), &QAbstractItemModel::modelReset);
    apps[0]["cpu"] = 80.0;
    publish({{"memory", sample(apps)}});
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(bar.value(), position);
    EXPECT_EQ(tab->model().cells(0).cpu.text, "80.0%");
}

// Every repainted line repaints the card behind it: a new sample repaints
// the lines that read otherwise, neighbours in one range, and no other.
TEST_F(WorkloadTabTest, ANewSampleRepaintsOnlyTheLinesThatChanged) {
    std::vector<nlohmann::json> apps;
    for (int index = 0; index < 5; ++index) apps.push_back(sampledApp("App" + std::to_string(index), 500 - index));
    publish({{"memory", sample(apps)}});
    show();
    // Painting first makes sure the lines have been shown once, so the spy counts only what the
    // later samples change.
    tab->table().viewport()->repaint();
    const QSignalSpy changes(&tab->model(), &QAbstractItemModel::dataChanged);
    publish({{"memory", sample(apps)}});
    EXPECT_EQ(changes.count(), 0) << "the same figures again";

    apps[1]["cpu"] = 60.0;
    apps[2]["cpu"] = 61.0;
    apps[4]["cpu"] = 62.0;
    publish({{"memory", sample(apps)}});
    ASSERT_EQ(changes.count(), 2);
    const auto lines = [&](int signal) {
        const QList<QVariant>& range = changes.at(signal);
        // The signal's first two arguments are the top left and the bottom right index, so their
        // rows are the first and last line of the range.
        return std::pair(range.at(0).toModelIndex().row(), range.at(1).toModelIndex().row());
    };
    EXPECT_EQ(lines(0), std::pair(1, 2));
    EXPECT_EQ(lines(1), std::pair(4, 4));
    EXPECT_EQ(tab->model().cells(4).cpu.text, "62.0%");
}

TEST_F(WorkloadTabTest, CountdownTicksRebuildNothing) {
    publish({{"memory", sample({sampledApp("Orca", 100)})}});
    show();
    // A rebuild delivers the table's one line again: it resets the model or
    // changes that line's data.
    const QSignalSpy resets(&tab->model(), &QAbstractItemModel::modelReset);
    const QSignalSpy changes(&tab->model(), &QAbstractItemModel::dataChanged);
    for (int tick = 0; tick < 10; ++tick) {
        // The time left runs from 600 down to 591 of 600, as a running timed session reports it,
        // while nothing the table shows changes.
        parts().session().handleSessionChange({SessionKind::timed, 600 - tick, 600});
        settle();
    }
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(changes.count(), 0);
}

// Cells are computed when a line is first shown: a later rule, freeze or
// busy key, with the same row ids, must still reach a line shown before.
TEST_F(WorkloadTabTest, ALineShownBeforeTakesALaterRuleFreezeAndBusyKey) {
    publish({{"memory", sample({sampledApp("Orca", 100)})}});
    show();
    // Gives the first selected chip's text, or an empty string when none is selected, which
    // matches none of the expected names.
    const auto selectedChip = [&] {
        for (const WorkloadTab::RuleChip& chip : cells(0).chips) {
            if (chip.selected) return chip.text.text;
        }
        return std::string();
    };
    ASSERT_EQ(selectedChip(), "Default");
    ASSERT_EQ(firstButtonTitle(0), "Freeze");
    const QSignalSpy resets(&tab->model(), &QAbstractItemModel::modelReset);

    // The rule names the bundle id of the row already shown, so the row keeps its id and only its
    // cells have to be worked out again.
    publish({{"rulesState",
              {{"rules", {{{"bundleId", "com.example.Orca"}, {"name", "Orca"}, {"mode", "eco"}, {"addedAt", 1}}}}}}});
    EXPECT_EQ(selectedChip(), "Eco");
    // Frozen apps are given by name, not by bundle id as the rules are.
    publish({{"frozenNames", {"Orca"}}});
    EXPECT_EQ(firstButtonTitle(0), "Unfreeze");
    publish({{"busy", {"rules"}}});
    EXPECT_TRUE(std::ranges::none_of(cells(0).chips, [](const auto& chip) { return chip.enabled; }));
    EXPECT_EQ(resets.count(), 0) << "the ids stayed: every change was in place";
}

TEST_F(WorkloadTabTest, AMarkedUpNameIsShownAsWrittenInTheCellTheTooltipAndTheAlert) {
    publish({{"memory", sample({sampledApp("<b>Mail</b>", 100)})}});
    show();
    EXPECT_EQ(tab->model().data(tab->model().index(0, 0), Qt::DisplayRole).toString(), "<b>Mail</b>");

    const QRect name = tab->table().visualRect(tab->model().index(0, 0));
    // The event is handed to the delegate directly, so the test needs neither a hovering mouse nor
    // the tooltip's delay.
    QHelpEvent help(QEvent::ToolTip, name.center(), tab->table().viewport()->mapToGlobal(name.center()));
    QStyleOptionViewItem option;
    option.rect = name;
    tab->delegate().helpEvent(&help, &tab->table(), option, tab->model().index(0, 0));
    // A tooltip renders text that looks like markup, so the name has to be escaped here to appear
    // as written, whereas the model's text above stays raw.
    EXPECT_TRUE(QToolTip::text().contains("&lt;b&gt;Mail&lt;/b&gt;")) << QToolTip::text().toStdString();

    clickPart(0, WorkloadColumn::actions, 0);
    ASSERT_NE(tab->alert(), nullptr);
    EXPECT_TRUE(labels(*tab->alert()).contains("Freeze <b>Mail</b>?"));
    tab->alert()->cancelButton()->click();
    settle();
    // Closing the alert isn't enough: the pending action in the view's state must be cleared with
    // it.
    EXPECT_FALSE(tab->viewState().pendingAction);
}

TEST_F(WorkloadTabTest, FreezeAsksFirstThenStopsTheTreeAndUnfreezeResumesIt) {
    const std::string name = launch();
    show();
    const int line = lineOf(name);
    ASSERT_GE(line, 0);
    // Taken while the app still runs, so the same processes are checked when asked, stopped and
    // resumed.
    const std::vector<pid_t> tree = pids(line);

    clickPart(line, WorkloadColumn::actions, 0);
    ASSERT_NE(tab->alert(), nullptr);
    tab->alert()->cancelButton()->click();
    settle();
    // The shell waits for its child and the child sleeps, so both read S as long as nothing has
    // stopped them.
    EXPECT_TRUE(allInState(tree, 'S'));

    clickPart(line, WorkloadColumn::actions, 0);
    ASSERT_NE(tab->alert(), nullptr);
    tab->alert()->destructiveButton()->click();
    // The row is looked up by its id inside the wait, because samples that arrive meanwhile may
    // move it.
    ASSERT_TRUE(waitFor([&] { return allInState(tree, 'T') && firstButtonTitle(tab->model().lineOf("com.example." + name)) == "Unfreeze"; }));

    // A fresh sample taken while the app is stopped must still list it, now with the frozen tag.
    refresh();
    const int frozen = tab->model().lineOf("com.example." + name);
    EXPECT_TRUE(std::ranges::any_of(cells(frozen).tags, [](const WorkloadTab::NameTag& tag) {
        return tag.kind == WorkloadTab::NameTag::Kind::frozen;
    }));
    clickPart(frozen, WorkloadColumn::actions, 0);
    EXPECT_TRUE(waitFor([&] { return allInState(tree, 'S'); }));
}

TEST_F(WorkloadTabTest, KillClosesTheAlertAtOnceAndTheAppEnds) {
    const std::string name = launch();
    show();
    const int line = lineOf(name);
    ASSERT_GE(line, 0);
    const pid_t main = pids(line).front();

    clickPart(line, WorkloadColumn::actions, 1);
    ASSERT_NE(tab->alert(), nullptr);
    tab->alert()->destructiveButton()->click();
    settle();
    // Checked before any wait for the process, so the alert may not stay open until the kill has
    // finished.
    EXPECT_EQ(tab->alert(), nullptr);
    tab->searchField().setText("Foo");
    EXPECT_TRUE(waitFor([&] {
        // Virtual time moves only when it is advanced, so each round moves it on for any step of
        // the kill that waits on the clock.
        executor.advance(100ms);
        const auto shown = processState(main);
        // The app was started by the test process, so once ended it can stay as Z until it is
        // collected; both that and no process at all mean it is dead.
        return !shown || *shown == 'Z';
    }));
}

TEST_F(WorkloadTabTest, WhileARuleChangeRunsAppChipsWaitAndAgentControlsDoNot) {
    publish(nlohmann::json::parse(readFile(QVN_FIXTURES_DIR "/busy-table.json")));
    publish({{"busy", {"rules"}}});
    show(1100, 900, false);
    // Looked up by id on each call, as the resize below changes both the controls and their
    // rectangles.
    const auto partsOf = [&](const std::string& id) {
        const int line = tab->model().lineOf(id);
        return cellPartsAt(cells(line), WorkloadColumn::core, tab->table().visualRect(tab->model().index(line, 6)));
    };
    for (const CellPart& part : partsOf("com.example.orca")) EXPECT_FALSE(part.enabled);
    for (const CellPart& part : partsOf("agent:7001:1765700000")) EXPECT_TRUE(part.enabled);

    tab->resize(560, 900);
    settle();
    ASSERT_EQ(cells(tab->model().lineOf("com.example.orca")).controls, WorkloadTab::RuleControls::appMenu);
    // The menu can still be opened while app rules are busy, unlike the chips, which are all
    // disabled in the wide layout.
    EXPECT_TRUE(partsOf("com.example.orca").front().enabled);
    // Agent controls answer to their own key: busy with "rules" they stayed enabled, busy with
    // "agentRules" they don't.
    publish({{"busy", {"agentRules"}}});
    EXPECT_FALSE(partsOf("agent:7001:1765700000").front().enabled);
}

TEST_F(WorkloadTabTest, TheEcoChipRulesARealAppAndDefaultGivesItBack) {
    applyRulesForReal();
    const std::string name = launch();
    const std::string bundleId = "com.example." + name;
    show();
    const int line = lineOf(name);
    ASSERT_GE(line, 0);
    ASSERT_EQ(cells(line).controls, WorkloadTab::RuleControls::appChips);
    const std::vector<pid_t> tree = pids(line);

    // Part 1 of the chips is Eco and part 4, clicked further down, is Default.
    clickPart(line, WorkloadColumn::core, 1);
    // All three are needed: the rule is stored, it has reached both processes, and the change has
    // finished. Going on sooner could click Default while the chips are still disabled.
    ASSERT_TRUE(waitFor([&] {
        return fileText(RulesStore::defaultRulesURL()).find(bundleId) != std::string::npos &&
               allScheduled(tree, SCHED_IDLE) && idle("rules");
    })) << fileText(RulesStore::defaultRulesURL());
    // The badge tells what the last sample saw, so it takes a sample made after the rule reached
    // the processes.
    refresh();
    const WorkloadCells& ruled = cells(tab->model().lineOf(bundleId));
    EXPECT_EQ(ruled.badge.text, "live eco");
    EXPECT_EQ(ruled.badge.colour, palette::teal);
    EXPECT_TRUE(ruled.chips[1].selected);

    clickPart(tab->model().lineOf(bundleId), WorkloadColumn::core, 4);
    EXPECT_TRUE(waitFor([&] {
        // Going back to Default removes the app's entry from the file instead of storing a mode
        // for it, and the processes return to normal scheduling.
        return fileText(RulesStore::defaultRulesURL()).find(bundleId) == std::string::npos &&
               allScheduled(tree, SCHED_OTHER) && idle("rules");
    }));
}

TEST_F(WorkloadTabTest, ABareBinaryFollowsItsAppAndItsMenuRulesThatApp) {
    applyRulesForReal();
    const std::string binary = "pip" + testing::uniqueSuffix();
    // The child runs from outside any bundle, so it gets a row under its own name while its parent
    // shell is the bundled app.
    const std::string name = launch(bareCopy(binary).string());
    const std::string bundleId = "com.example." + name;
    // The running apps are read after the launch, so the app that the binary belongs to is among
    // them when the rows are built.
    parts().workload().readRunningApps();
    show();
    const int line = lineOf(binary);
    ASSERT_GE(line, 0);
    ASSERT_EQ(cells(line).controls, WorkloadTab::RuleControls::followsMenu);
    EXPECT_EQ(uiString(cells(line).menu->label), QString::fromStdString("follows " + name));
    // Kept by id because the rule change and the samples after it may reorder the rows.
    const std::string id = cells(line).row.id;

    clickPart(line, WorkloadColumn::core, 0);
    ASSERT_NE(tab->delegate().openMenu(), nullptr);
    choose(*tab->delegate().openMenu(), "Eco");
    ASSERT_TRUE(waitFor([&] {
        return fileText(RulesStore::defaultRulesURL()).find(bundleId) != std::string::npos && idle("rules");
    }));
    EXPECT_EQ(fileText(RulesStore::defaultRulesURL()).find(binary), std::string::npos) << "stored for the app";
    const WorkloadCells& follows = cells(tab->model().lineOf(id));
    ASSERT_TRUE(follows.menu);
    // The label now names the app and its mode, where before the rule it read "follows" and the
    // app's name.
    EXPECT_EQ(uiString(follows.menu->label), QString::fromStdString(name + ": Eco"));
    EXPECT_EQ(follows.menu->labelColour, palette::cream);
}

TEST_F(WorkloadTabTest, TheHelperRowCannotBeFrozenOrKilledAndAConfirmedKillIsRefused) {
    // A copy of sleep under the helper's name, with 30 as its argument: the name alone is enough
    // to give the row its protection.
    const testing::ChildGroup helper(std::vector<std::string>{bareCopy("qvn-helper").string(), "30"});
    // The row gathers every process of the name, a stopped one of another
    // run or test included: the sampler sees this test's helper alone.
    parts().environment.samplerReaders.listing =
        std::make_shared<testing::OwnProcesses>(std::set<pid_t>{helper.pid()});
    show();
    const int line = lineOf("qvn-helper");
    ASSERT_GE(line, 0);
    const QRect actions = tab->table().visualRect(tab->model().index(line, static_cast<int>(WorkloadColumn::actions)));
    for (const CellPart& part : cellPartsAt(cells(line), WorkloadColumn::actions, actions)) EXPECT_FALSE(part.enabled);

    // The context menu still offers the kill although the row's buttons are disabled, so this path
    // asks the workload part itself to refuse.
    choose(contextMenu(line), "Kill…");
    ASSERT_NE(tab->alert(), nullptr);
    tab->alert()->destructiveButton()->click();
    ASSERT_TRUE(waitFor([&] { return bannerText() == "qvn-helper is protected"; })) << bannerText();
    // Two checks, because an ended process could either be gone or remain as Z.
    EXPECT_TRUE(processState(helper.pid()));
    EXPECT_NE(processState(helper.pid()), 'Z');
}

TEST_F(WorkloadTabTest, AnAgentRowTakesAProjectRuleAndThawsExactlyItsProcesses) {
    applyRulesForReal();
    publish({{"config", {{"agentNativeRules", true}}}});
    const std::filesystem::path project = std::filesystem::canonical(home()) / "shop";
    std::filesystem::create_directories(project);
    // With -c, the argument after the script becomes $0, here the project folder. The closing
    // "true" keeps the shell from replacing itself with sleep, so the agent has the two processes
    // that the wait below looks for.
    const testing::ChildGroup claude({bareCopy("claude", "/bin/sh").string(), "-c",
                                      "cd \"$0\" || exit 1\nsleep 30; true", project.string()},
                                     std::vector<std::string>{"PATH=/usr/bin:/bin", "TERM_PROGRAM=tmux"});
    show(1100);
    // The project and source columns are hidden on narrower tables, so a window too small for them
    // fails here and not at a later check.
    ASSERT_GE(tab->viewState().tableWidth, 960);
    // Found by id: a sample delivered while the wait settles may move rows.
    std::string id;
    auto tick = spawn(executor, parts().leases().tickAgentRules());
    ASSERT_TRUE(waitFor([&] {
        // A new tick starts only once the last is done, so they don't overlap. More than one may
        // be needed, as the first can run before the shell has started its child.
        if (tick.isDone()) tick = spawn(executor, parts().leases().tickAgentRules());
        id.clear();
        for (int row = 0; row < tab->model().rowCount(); ++row) {
            const auto& agent = cells(row).row.agent;
            if (agent && agent->rootPid == claude.pid() && agent->pids.size() == 2) id = cells(row).row.id;
        }
        return !id.empty();
    }));
    ASSERT_GE(tab->model().lineOf(id), 0);
    EXPECT_FALSE(tableHidden(WorkloadColumn::project));
    EXPECT_FALSE(tableHidden(WorkloadColumn::source));
    EXPECT_EQ(cells(tab->model().lineOf(id)).project.text, "shop");

    // The scope is picked before the mode: the Eco chip clicked next then stores a rule for the
    // project folder, which the file check below looks for.
    choose(contextMenu(tab->model().lineOf(id)), "This project");
    EXPECT_NE(item(contextMenu(tab->model().lineOf(id)), "Current: This project"), nullptr);
    clickPart(tab->model().lineOf(id), WorkloadColumn::core, 1);
    // Copied now, so the later checks name the same processes even when new samples replace the
    // row.
    const std::vector<pid_t> tree = cells(tab->model().lineOf(id)).row.sample->pids;
    ASSERT_TRUE(waitFor([&] {
        return fileText(AgentRulesStore::defaultRulesURL()).find(project.string()) != std::string::npos &&
               allScheduled(tree, SCHED_IDLE) && idle("agentRules");
    })) << fileText(AgentRulesStore::defaultRulesURL()) << policiesAndStates(tree)
        << (idle("agentRules") ? "" : "\n\"agentRules\" still busy");
    EXPECT_NE(fileText(AgentRulesStore::defaultRulesURL()).find("\"project\""), std::string::npos);

    clickPart(tab->model().lineOf(id), WorkloadColumn::actions, 0);
    ASSERT_NE(tab->alert(), nullptr);
    tab->alert()->destructiveButton()->click();
    // Waiting for "memory" to be idle as well lets the freeze finish before the row is read and
    // clicked again; the stopped processes alone don't tell that.
    ASSERT_TRUE(waitFor([&] { return allInState(tree, 'T') && idle("memory"); }))
        << policiesAndStates(tree) << (idle("memory") ? "" : "\n\"memory\" still busy") << "\nbanner: " << bannerText();
    ASSERT_EQ(firstButtonTitle(tab->model().lineOf(id)), "Unfreeze");
    // The thaw carries its own list of pids, equal in order and content to the processes that were
    // frozen, so nothing else is resumed.
    EXPECT_EQ(std::get<WorkloadTab::Act::Thaw>(cells(tab->model().lineOf(id)).actions->freezeOrUnfreeze.action).pids,
              tree);
    clickPart(tab->model().lineOf(id), WorkloadColumn::actions, 0);
    EXPECT_TRUE(waitFor([&] { return allInState(tree, 'S'); }));
}

TEST_F(WorkloadTabTest, AnOpenQuestionFollowsItsAppAndClosesOnceTheAppIsGone) {
    nlohmann::json orca = sampledApp("Orca", 100);
    publish({{"memory", sample({orca, sampledApp("Tessel", 50)})}});
    show();
    clickPart(tab->model().lineOf("com.example.Orca"), WorkloadColumn::actions, 1);
    ASSERT_NE(tab->alert(), nullptr);

    // The bundle id stays while the pids change, as after a restart, so the open question is
    // matched by the app's identity and not by its processes.
    orca["pids"] = {100001, 100002};
    publish({{"memory", sample({orca, sampledApp("Tessel", 50)})}});
    ASSERT_NE(tab->alert(), nullptr) << "the same app, sampled anew";
    // The pending action takes over the new pids, so a confirmed kill would act on the processes
    // of the latest sample and not on those from when the alert opened.
    EXPECT_EQ(tab->viewState().pendingAction->app.pids, (std::vector<pid_t>{100001, 100002}));

    // With Orca missing from the sample the question has nothing left to act on, so alert and
    // pending action both go without an answer.
    publish({{"memory", sample({sampledApp("Tessel", 50)})}});
    EXPECT_EQ(tab->alert(), nullptr);
    EXPECT_FALSE(tab->viewState().pendingAction);
    EXPECT_TRUE(idle("memory")) << "nothing was killed";
}

} // namespace
} // namespace qvn
