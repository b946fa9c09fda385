/*
 * Hands paths and addresses to the desktop without waiting for the outcome. reveal sends an
 * asynchronous D-Bus call and falls back to opening the containing folder, either at once when
 * there is no bus or later when the reply is an error.
 */
#include "QuorvaneApp/Desktop/QtWorkspaceOpener.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace qvn {
namespace {

void openContainingFolder(const QString& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

} // namespace

void QtWorkspaceOpener::reveal(const std::string& path) {
    const QString item = QString::fromStdString(path);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openContainingFolder(item);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    // ShowItems takes a list of URIs, not paths, followed by a startup id.
    call << QStringList{QUrl::fromLocalFile(item).toString()} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    // The watcher has no parent and deletes itself once the reply is in. item is captured by value
    // because reveal has returned by then.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [item](QDBusPendingCallWatcher* done) {
        if (done->isError()) openContainingFolder(item);
        done->deleteLater();
    });
}

void QtWorkspaceOpener::openAddress(const std::string& url) {
    QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

} // namespace qvn
