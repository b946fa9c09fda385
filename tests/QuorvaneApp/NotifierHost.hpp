#pragma once
// A tray of the kind that shows an item's menu by itself, as a desktop
// panel that hosts StatusNotifierItems does, on the session bus: it takes
// the watcher's name and says a host is registered, hears the items that
// register, and then reads and drives an item as such a panel does: its
// properties, the layout of the menu it exports, a user's click on an
// entry, and the item's own calls for a click on it.
//
// The watcher answers on a thread of its own, as a panel answers from
// another process: Qt asks it whether a host runs while the app's thread
// waits. The item answers from this process's main loop, so every call
// takes a `wait` that turns that loop until the answer is in.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QString>
#include <QThread>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qvn::testing {

// An entry of an exported menu: its id and properties as the menu gives
// them (Qt leaves out those at their defaults), and its entries.
struct MenuNode {
    int id = 0;
    QVariantMap properties;
    std::vector<MenuNode> children;

    // The label, "---" for a separator.
    std::string label() const;
    // The labels of the entries, in order.
    std::vector<std::string> labels() const;
    // The entry of that label, searched depth first; throws when none has it.
    const MenuNode& entry(const std::string& label) const;
    bool enabled() const { return properties.value("enabled", true).toBool(); }
};

class NotifierHost {
public:
    using Wait = std::function<bool(const std::function<bool()>&)>;

    // On the session bus this process was started with.
    explicit NotifierHost(Wait wait);
    ~NotifierHost();
    NotifierHost(const NotifierHost&) = delete;
    NotifierHost& operator=(const NotifierHost&) = delete;

    // Whether it holds the watcher's name.
    bool ready() const { return ready_; }
    // Waits for an item to register; false when none does.
    bool waitForItem();
    // The registered item's property of the StatusNotifierItem interface.
    QVariant property(const QString& name);
    // The whole layout of the menu the item exports.
    std::optional<MenuNode> layout();
    // A user's click on the menu's entry `id`, as the panel tells the item.
    bool click(int id);
    // The item's own calls for a click on it: the context menu's (right
    // button) and the activation (left button), at a place on the screen.
    bool contextMenu(int x, int y);
    bool activate(int x, int y);

private:
    class Watcher;

    std::optional<QDBusMessage> call(const QString& path, const QString& interface, const QString& method,
                                     const QList<QVariant>& arguments);
    std::optional<QString> itemService() const;
    QString menuPath();

    Wait wait_;
    QDBusConnection connection_;
    QThread thread_;
    std::unique_ptr<Watcher> watcher_;
    bool ready_ = false;
};

} // namespace qvn::testing
