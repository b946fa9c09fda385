/*
 * Plays the desktop's side of the StatusNotifierItem protocol on the session bus, so that a test
 * can find a tray item, read its properties and menu, and click it. The constructor puts a watcher
 * object on the bus; an item that registers with it leaves its bus name there, under a mutex,
 * because the watcher lives on a thread of its own. Requests to the item go through call(), which
 * takes that name and waits for the answer with the caller's wait function. Until an item has
 * registered, these requests come back empty or false.
 */
#include "NotifierHost.hpp"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDBusVirtualObject>

#include <mutex>
#include <stdexcept>

namespace qvn::testing {
namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");
// Qt hands out the same connection for the same name, so two hosts alive at once in a process
// would share one, and the first destroyed would close it for both.
const QString kConnectionName = QStringLiteral("qvn-test-notifier-host");

// Reading moves the argument forward, so id, properties and children must be taken in just this
// order. Each child is a variant holding a structure of the same shape; the recursion ends at a
// node whose array is empty.
MenuNode readNode(const QDBusArgument& argument) {
    MenuNode node;
    argument.beginStructure();
    argument >> node.id >> node.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        node.children.push_back(readNode(qvariant_cast<QDBusArgument>(child.variant())));
    }
    argument.endArray();
    argument.endStructure();
    return node;
}

} // namespace

std::string MenuNode::label() const {
    if (properties.value("type").toString() == "separator") return "---";
    return properties.value("label").toString().toStdString();
}

std::vector<std::string> MenuNode::labels() const {
    std::vector<std::string> result;
    for (const MenuNode& child : children) result.push_back(child.label());
    return result;
}

// Searches depth first: with entries A (holding X) and a later X, asking for X gives the one
// inside A. The reference points into this tree, so the root must outlive it.
const MenuNode& MenuNode::entry(const std::string& wanted) const {
    for (const MenuNode& child : children) {
        if (child.label() == wanted) return child;
        try {
            return child.entry(wanted);
        } catch (const std::out_of_range&) {
        }
    }
    throw std::out_of_range("no entry " + wanted);
}

// The watcher's object: says a host is registered and keeps the service of
// the last item that registered.
class NotifierHost::Watcher final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override {
        return QStringLiteral(R"(<interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
</interface>
)");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString member = message.member();
        if (member == "RegisterStatusNotifierItem" && !message.arguments().isEmpty()) {
            // A service name, or an object path of the caller's.
            const QString named = message.arguments().at(0).toString();
            const std::scoped_lock lock(mutex_);
            // An item sending "/some/path" from :1.42 is kept as ":1.42", one sending a name as
            // that name.
            item_ = named.startsWith('/') ? message.service() : named;
            return connection.send(message.createReply());
        }
        if (message.interface() == "org.freedesktop.DBus.Properties" && member == "Get") {
            // Get must answer with a variant; without the QDBusVariant the bare value would be
            // sent.
            return connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value(message)))));
        }
        if (member == "RegisterStatusNotifierHost") return connection.send(message.createReply());
        return false;
    }

    std::optional<QString> item() const {
        const std::scoped_lock lock(mutex_);
        return item_;
    }

private:
    QVariant value(const QDBusMessage& get) const {
        const QString name = get.arguments().value(1).toString();
        if (name == "IsStatusNotifierHostRegistered") return true;
        if (name == "ProtocolVersion") return 0;
        // item() locks the mutex itself, so value() must not be called with it held.
        const std::optional<QString> registered = item();
        return registered ? QStringList{*registered} : QStringList{};
    }

    mutable std::mutex mutex_;
    std::optional<QString> item_;
};

NotifierHost::NotifierHost(Wait wait)
    : wait_(std::move(wait)),
      connection_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnectionName)),
      watcher_(std::make_unique<Watcher>()) {
    thread_.start();
    watcher_->moveToThread(&thread_);
    // The name is taken last, so whoever sees it finds the object already there.
    ready_ = connection_.isConnected() && connection_.registerVirtualObject(kWatcherPath, watcher_.get()) &&
             connection_.registerService(kWatcherService);
}

NotifierHost::~NotifierHost() {
    // The name and object go first and the thread is then waited for, so the watcher is destroyed
    // with nothing running on its thread.
    connection_.unregisterService(kWatcherService);
    connection_.unregisterObject(kWatcherPath);
    thread_.quit();
    thread_.wait();
    QDBusConnection::disconnectFromBus(kConnectionName);
}

bool NotifierHost::waitForItem() {
    return wait_([&] { return itemService().has_value(); });
}

std::optional<QString> NotifierHost::itemService() const { return watcher_->item(); }

// Gives nullopt alike for no item, a wait given up and an error reply.
std::optional<QDBusMessage> NotifierHost::call(const QString& path, const QString& interface, const QString& method,
                                               const QList<QVariant>& arguments) {
    const std::optional<QString> service = itemService();
    if (!service) return std::nullopt;
    QDBusMessage message = QDBusMessage::createMethodCall(*service, path, interface, method);
    message.setArguments(arguments);
    const QDBusPendingCall pending = connection_.asyncCall(message);
    if (!wait_([&] { return pending.isFinished(); })) return std::nullopt;
    const QDBusMessage reply = pending.reply();
    if (reply.type() != QDBusMessage::ReplyMessage) return std::nullopt;
    return reply;
}

QVariant NotifierHost::property(const QString& name) {
    const auto reply = call("/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get", {kItemInterface, name});
    if (!reply || reply->arguments().isEmpty()) return {};
    return qvariant_cast<QDBusVariant>(reply->arguments().at(0)).variant();
}

QString NotifierHost::menuPath() { return qvariant_cast<QDBusObjectPath>(property("Menu")).path(); }

std::optional<MenuNode> NotifierHost::layout() {
    // From the root (0), to any depth (-1), with all properties (empty list); the answer is a
    // revision, then the layout.
    const auto reply = call(menuPath(), kMenuInterface, "GetLayout", {0, -1, QStringList{}});
    if (!reply || reply->arguments().size() != 2) return std::nullopt;
    return readNode(qvariant_cast<QDBusArgument>(reply->arguments().at(1)));
}

bool NotifierHost::click(int id) {
    // The timestamp is unsigned in the protocol, hence 0U. True means the item answered, not that
    // the entry's action has run.
    return call(menuPath(), kMenuInterface, "Event",
                {id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0U})
        .has_value();
}

bool NotifierHost::contextMenu(int x, int y) {
    return call("/StatusNotifierItem", kItemInterface, "ContextMenu", {x, y}).has_value();
}

bool NotifierHost::activate(int x, int y) {
    return call("/StatusNotifierItem", kItemInterface, "Activate", {x, y}).has_value();
}

} // namespace qvn::testing
