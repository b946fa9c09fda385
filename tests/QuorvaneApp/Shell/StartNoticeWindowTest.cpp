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

struct ShownNotice {
    QString title;
    QString text;
};

ShownNotice shownIn(AppLanguage language, const StartNotice& notice) {
    QTranslator table;
    if (loadTranslation(table, language)) QCoreApplication::installTranslator(&table);
    ShownNotice shown{uiString(notice.title), startNoticeText(notice)};
    QCoreApplication::removeTranslator(&table);
    return shown;
}

TEST(StartNoticeText, EachNoticeReadsWholeInEitherLanguage) {
    const std::string failure = "/home/ana/config/app.lock: not a plain file";
    const struct {
        const char* name;
        AppLanguage language;
        StartNotice notice;
        const char* title;
        const char* text;
    } cases[] = {
        {"a named app, English", AppLanguage::english, unansweredNotice(4321), "Quorvane does not answer",
         "Quorvane (pid 4321) is already running but does not answer, so it cannot be brought forward and a second "
         "one does not start.\n\nIt may be stopped or hung. Resume it with \"kill -CONT 4321\", or end it with "
         "\"kill -KILL 4321\" and start Quorvane again."},
        {"a named app, Chinese", AppLanguage::chinese, unansweredNotice(4321), "Quorvane 没有响应",
         "Quorvane（pid 4321）已在运行但没有响应，因此无法将它调到前台，也不会再启动第二个。\n\n"
         "它可能已被暂停或卡住。可用“kill -CONT 4321”让它继续运行，或用“kill -KILL 4321”结束它，再重新启动 Quorvane。"},
        {"an unnamed app, English", AppLanguage::english, unansweredNotice(std::nullopt), "Quorvane does not answer",
         "Quorvane is already running but does not answer, so it cannot be brought forward and a second one does not "
         "start.\n\nIt may be stopped or hung. End it, then start Quorvane again."},
        {"an unnamed app, Chinese", AppLanguage::chinese, unansweredNotice(std::nullopt), "Quorvane 没有响应",
         "Quorvane 已在运行但没有响应，因此无法将它调到前台，也不会再启动第二个。\n\n"
         "它可能已被暂停或卡住。请先结束它，再重新启动 Quorvane。"},
        {"no lock, English", AppLanguage::english, unlockableNotice(failure), "Quorvane cannot start",
         "Quorvane cannot tell whether it already runs, so it does not start a second time:\n\n"
         "/home/ana/config/app.lock: not a plain file\n\napp.lock must be a plain file of your account in a folder "
         "you can open. Remove or repair it, then start Quorvane again."},
        {"no lock, Chinese", AppLanguage::chinese, unlockableNotice(failure), "Quorvane 无法启动",
         "Quorvane 无法判断自己是否已在运行，因此不会再次启动：\n\n/home/ana/config/app.lock: not a plain file\n\n"
         "app.lock 必须是你账户下的普通文件，且位于你能打开的文件夹中。请删除或修复它，然后重新启动 Quorvane。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ShownNotice shown = shownIn(c.language, c.notice);
        EXPECT_EQ(shown.title, QString::fromUtf8(c.title));
        EXPECT_EQ(shown.text, QString::fromUtf8(c.text));
    }
}

} // namespace
} // namespace qvn
