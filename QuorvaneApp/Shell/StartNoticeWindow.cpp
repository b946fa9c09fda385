#include "QuorvaneApp/Shell/StartNoticeWindow.hpp"

#include "QuorvaneApp/State/EnvironmentLookup.hpp"

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QTimer>

#include <optional>
#include <string>

namespace qvn {
namespace {

bool named(const EnvironmentLookup& variables, const std::string& name) {
    const std::optional<std::string> value = variables(name);
    return value && !value->empty();
}

bool displayNamed(const EnvironmentLookup& variables) {
    return named(variables, "QT_QPA_PLATFORM") || named(variables, "DISPLAY") || named(variables, "WAYLAND_DISPLAY");
}

} // namespace

void showStartNotice(int& argc, char** argv, const StartNotice& notice, std::chrono::milliseconds lifetime) {
    if (!displayNamed(processEnvironment())) return;
    QApplication application(argc, argv);
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(notice.title), QString::fromStdString(notice.text),
                    QMessageBox::Ok);
    QTimer::singleShot(lifetime, &box, &QMessageBox::reject);
    box.exec();
}

} // namespace qvn
