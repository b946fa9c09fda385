/*
 * Builds one warning box from a notice and shows it in either of two ways. Before the app exists,
 * it makes a QApplication of its own and blocks until the box is closed; beside a running app, it
 * shows the box and hands it to the caller.
 */
#include "QuorvaneApp/Shell/StartNoticeWindow.hpp"

#include "QuorvaneApp/State/EnvironmentLookup.hpp"
#include "QuorvaneApp/State/UIText.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QTranslator>

#include <memory>
#include <optional>
#include <string>

namespace qvn {
namespace {

bool named(const EnvironmentLookup& variables, const std::string& name) {
    const std::optional<std::string> value = variables(name);
    // A variable that is set but empty counts as not set.
    return value && !value->empty();
}

bool displayNamed(const EnvironmentLookup& variables) {
    return named(variables, "QT_QPA_PLATFORM") || named(variables, "DISPLAY") || named(variables, "WAYLAND_DISPLAY");
}

} // namespace

QString startNoticeText(const StartNotice& notice) {
    QStringList paragraphs;
    for (const UIText& paragraph : notice.paragraphs) paragraphs.append(uiString(paragraph));
    return paragraphs.join(QStringLiteral("\n\n"));
}

namespace {

std::unique_ptr<QMessageBox> noticeBox(const StartNotice& notice) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::Warning, uiString(notice.title), startNoticeText(notice),
                                             QMessageBox::NoButton);
    // The box is made without standard buttons so that this one can carry the app's own translated
    // text.
    box->addButton(uiString(uiKey("OK")), QMessageBox::AcceptRole);
    return box;
}

} // namespace

void showStartNotice(int& argc, char** argv, const StartNotice& notice, std::chrono::milliseconds lifetime) {
    if (!displayNamed(processEnvironment())) return;
    QApplication application(argc, argv);
    QTranslator translator;
    // Installed before the box is made, because the title, the paragraphs and the button are
    // turned into strings at that point.
    installLaunchTranslation(translator);
    const std::unique_ptr<QMessageBox> box = noticeBox(notice);
    // The box is the timer's context, so the timer cannot fire on a box that is gone; reject()
    // ends the exec() below.
    QTimer::singleShot(lifetime, box.get(), &QMessageBox::reject);
    box->exec();
}

std::unique_ptr<QWidget> openStartNotice(const StartNotice& notice) {
    std::unique_ptr<QMessageBox> box = noticeBox(notice);
    box->setModal(false);
    box->show();
    return box;
}

} // namespace qvn
