// The notices of a start that ends, as the window shows them in each
// language the app runs in: the English wording stays what users and
// scripts have read so far, the Chinese one keeps the commands and the
// values exactly.

#include "QuorvaneApp/Shell/StartNoticeWindow.hpp"

#include "QuorvaneApp/State/InstanceStart.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"

#include <QCoreApplication>
#include <QString>
#include <QTranslator>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qvn {
namespace {

// Checks the full title and text of each start notice against wording written out by hand, in
// English and Chinese. A table pairs a language and a notice from the app's own factory functions
// with the strings expected. For each row a helper installs that language's translation, reads
// both strings through the app's lookup functions and takes the translation out again, so one
// row's language does not reach the next. This struct carries the two strings back for the
// comparison.
struct ShownNotice {
    QString title;
    QString text;
};

// The translation table lives only for this call. A Qt application object must exist beforehand,
// as translators are installed on it.
ShownNotice shownIn(AppLanguage language, const StartNotice& notice) {
    QTranslator table;
    // The table is installed only if it loaded. Otherwise both strings are read with whatever the
    // application already has, and the comparison in the test shows whether that was right.
    if (loadTranslation(table, language)) QCoreApplication::installTranslator(&table);
    // Both lookups must run while the table is installed. The results are finished QStrings, so
    // they stay valid once the table is gone.
    ShownNotice shown{uiString(notice.title), startNoticeText(notice)};
    // Runs on either path: removing a translator that was not installed changes nothing.
    QCoreApplication::removeTranslator(&table);
    return shown;
}

// Compares whole strings, so a changed blank line, quote mark or space fails as surely as a
// changed word. When a notice's wording changes on purpose, its rows here have to change with it.
TEST(StartNoticeText, EachNoticeReadsWholeInEitherLanguage) {
    // These two details are passed in as ready English text and must come out unchanged in both
    // languages. In the Chinese rows the path and reason still read in English, set off by blank
    // lines.
    const std::string failure = "/home/ana/config/app.lock: not a plain file";
    const std::string foreign = "/run/user/1000: belongs to another account (uid 1001)";
    const struct {
        // Only labels a failure; nothing is compared with it.
        const char* name;
        AppLanguage language;
        // The arguments show up in the text. With pid 4321 the stopped notice repeats the number
        // three times: after the app's name, in the CONT command and in the KILL command. With
        // nullopt the busy notice leaves out the whole parenthesis, not just the number.
        StartNotice notice;
        // Unreachable notices share one title per language whatever the reason; the reason changes
        // only the text.
        const char* title;
        // Paragraphs are parted by \n\n, which the translations must keep too.
        const char* text;
    } cases[] = {
        {"a stopped app, English", AppLanguage::english, stoppedNotice(4321), "Quorvane does not answer",
         "Quorvane (pid 4321) is already running but does not answer, so it cannot be brought forward and a second "
         "one does not start.\n\nIt is stopped. Resume it with \"kill -CONT 4321\", or end it with "
         "\"kill -KILL 4321\" and start Quorvane again."},
        {"a stopped app, Chinese", AppLanguage::chinese, stoppedNotice(4321), "Quorvane 没有响应",
         "Quorvane（pid 4321）已在运行但没有响应，因此无法将它调到前台，也不会再启动第二个。\n\n"
         "它已被暂停。可用“kill -CONT 4321”让它继续运行，或用“kill -KILL 4321”结束它，再重新启动 Quorvane。"},
        {"a busy app, English", AppLanguage::english, busyNotice(4321), "Quorvane is busy",
         "Quorvane (pid 4321) is already running but too busy to answer now, so it was not brought forward and a "
         "second one does not start.\n\nTry again in a moment."},
        {"an unnamed busy app, Chinese", AppLanguage::chinese, busyNotice(std::nullopt), "Quorvane 正忙",
         "Quorvane 已在运行，但此刻忙得无法响应，因此没有调到前台，也不会再启动第二个。\n\n请稍后再试。"},
        {"an app without a control API, English", AppLanguage::english,
         unreachableNotice(4321, Unreachable::controlAPIOff), "Quorvane cannot be brought forward",
         "Quorvane (pid 4321) is already running on this configuration, so a second one does not start.\n\n"
         "Its control API is off, so it cannot be brought forward from here.\n\n"
         "Switch to it from its menu-bar item, or quit it and start Quorvane again."},
        {"an app whose folder moved, Chinese", AppLanguage::chinese, unreachableNotice(4321, Unreachable::folderMoved),
         "无法将 Quorvane 调到前台",
         "Quorvane（pid 4321）已在使用这份配置运行，因此不会再启动第二个。\n\n"
         "它运行期间配置文件夹被移动或删除，因此无法从这里联系到它。\n\n"
         "请通过它的菜单栏图标切换到它，或退出它后重新启动 Quorvane。"},
        {"the headless install, English", AppLanguage::english,
         unreachableNotice(4321, Unreachable::installingHelper), "Quorvane cannot be brought forward",
         "Quorvane (pid 4321) is already running on this configuration, so a second one does not start.\n\n"
         "It is installing the helper without a window, so there is nothing to bring forward.\n\n"
         "It ends by itself once the helper is installed; start Quorvane again then."},
        {"the headless install, Chinese", AppLanguage::chinese,
         unreachableNotice(4321, Unreachable::installingHelper), "无法将 Quorvane 调到前台",
         "Quorvane（pid 4321）已在使用这份配置运行，因此不会再启动第二个。\n\n"
         "它正在无窗口地安装特权助手，因此没有可调到前台的窗口。\n\n"
         "特权助手安装完成后它会自行退出，届时请重新启动 Quorvane。"},
        {"a removed socket, Chinese", AppLanguage::chinese, unreachableNotice(4321, Unreachable::socketRemoved),
         "无法将 Quorvane 调到前台",
         "Quorvane（pid 4321）已在使用这份配置运行，因此不会再启动第二个。\n\n"
         "它运行期间控制套接字被删除，因此无法从这里将它调到前台。\n\n"
         "请通过它的菜单栏图标切换到它，或退出它后重新启动 Quorvane。"},
        {"a dashboard that did not come, English", AppLanguage::english, notBroughtForwardNotice(4321),
         "Quorvane did not come forward",
         "Quorvane (pid 4321) is already running on this configuration, so a second one does not start.\n\n"
         "It was asked to show its dashboard, but the window manager did not bring it to the front.\n\n"
         "Switch to it from its menu-bar item, or quit it and start Quorvane again."},
        {"a dashboard that did not come, Chinese", AppLanguage::chinese, notBroughtForwardNotice(4321),
         "Quorvane 没有调到前台",
         "Quorvane（pid 4321）已在使用这份配置运行，因此不会再启动第二个。\n\n"
         "已请求它显示仪表盘，但窗口管理器没有将它调到前台。\n\n"
         "请通过它的菜单栏图标切换到它，或退出它后重新启动 Quorvane。"},
        {"no lock, English", AppLanguage::english, unlockableNotice(failure), "Quorvane cannot start",
         "Quorvane cannot tell whether it already runs, so it does not start a second time:\n\n"
         "/home/ana/config/app.lock: not a plain file\n\napp.lock must be a plain file of your account in a folder "
         "you can open. Remove or repair it, then start Quorvane again."},
        {"no lock, Chinese", AppLanguage::chinese, unlockableNotice(failure), "Quorvane 无法启动",
         "Quorvane 无法判断自己是否已在运行，因此不会再次启动：\n\n/home/ana/config/app.lock: not a plain file\n\n"
         "app.lock 必须是你账户下的普通文件，且位于你能打开的文件夹中。请删除或修复它，然后重新启动 Quorvane。"},
        {"no private lock folder, English", AppLanguage::english, unsafeLockFolderNotice(foreign),
         "Quorvane runs without its full one-app lock",
         "No private folder of your account could hold Quorvane's lock by the configuration folder's name:\n\n"
         "/run/user/1000: belongs to another account (uid 1001)\n\nQuorvane runs, but if its configuration folder "
         "is moved, replaced or restored from a copy while it runs, a second Quorvane could start on it. Make "
         "$XDG_RUNTIME_DIR, or the folder above the configuration folder, a folder only your account can change, "
         "then start Quorvane again."},
        {"no private lock folder, Chinese", AppLanguage::chinese, unsafeLockFolderNotice(foreign),
         "Quorvane 在缺少完整单实例锁的情况下运行",
         "你的账户中没有可用的私有文件夹来存放以配置文件夹名称命名的 Quorvane 锁：\n\n"
         "/run/user/1000: belongs to another account (uid 1001)\n\n"
         "Quorvane 会继续运行，但如果在它运行期间其配置文件夹被移动、替换或从副本恢复，就可能有第二个 Quorvane "
         "在这份配置上启动。请让 $XDG_RUNTIME_DIR 或配置文件夹的上一级文件夹成为只有你的账户能更改的文件夹，然后重新启动 "
         "Quorvane。"},
    };
    // Rows do not depend on each other, so a new notice or language needs only another row.
    for (const auto& c : cases) {
        // Names the row in any failure below, which would otherwise point at the same two lines
        // for every case. The trace ends with the iteration.
        SCOPED_TRACE(c.name);
        const ShownNotice shown = shownIn(c.language, c.notice);
        // Expected strings are UTF-8 bytes and need decoding before the comparison, or the Chinese
        // rows could not match. EXPECT rather than ASSERT lets a wrong title still report the
        // text, and the later rows still run.
        EXPECT_EQ(shown.title, QString::fromUtf8(c.title));
        EXPECT_EQ(shown.text, QString::fromUtf8(c.text));
    }
}

} // namespace
} // namespace qvn
