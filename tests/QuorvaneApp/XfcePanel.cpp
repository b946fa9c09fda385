/*
 * Starts a real Xfce panel with a system tray on the test's session bus, in a home folder of its
 * own, and records whether a tray host came up. The constructor does all the work in a fixed
 * order: settings file and folders, then the settings daemon, then the panel, each program given
 * the variables built by environment(). Bounded waits separate the steps, and a step that fails
 * ends the sequence early.
 */
#include "XfcePanel.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>

#include "support/ProcessWait.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <utility>

extern char** environ;

namespace qvn::testing {
namespace {

// One panel along the bottom edge, the whole width of the screen, 30 pixels
// high, with the tray as its only plugin.
constexpr std::string_view kPanelSettings = R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=8;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="30"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
)";

// The program a desktop's bus starts for xfconf's name.
std::string settingsDaemon() {
    // If the file can't be opened or has no Exec= line, the loop finds nothing and the result is
    // an empty string.
    std::ifstream service("/usr/share/dbus-1/services/org.xfce.Xfconf.service");
    for (std::string line; std::getline(service, line);) {
        // The five characters of "Exec=" are cut off and the rest of the line is returned whole,
        // without splitting it into arguments.
        if (line.starts_with("Exec=")) return line.substr(5);
    }
    return {};
}

// Builds a new interface object on each call, so a watcher that joins the bus between two polls is
// found. Until then isValid() is false and the property isn't read.
bool hostRegistered() {
    QDBusInterface watcher("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher");
    return watcher.isValid() && watcher.property("IsStatusNotifierHostRegistered").toBool();
}

} // namespace

XfcePanel::XfcePanel() {
    const std::filesystem::path channels = home_ / ".config/xfce4/xfconf/xfce-perchannel-xml";
    std::filesystem::create_directories(channels);
    // Written before the daemon starts, so that the panel's channel is already on disk when it is
    // first asked for. The temporary stream closes, and so flushes, at the end of this statement.
    std::ofstream(channels / "xfce4-panel.xml") << kPanelSettings;
    std::filesystem::create_directories(home_ / "runtime");
    // The XDG rules want the runtime folder open to its owner alone, mode 0700.
    std::filesystem::permissions(home_ / "runtime", std::filesystem::perms::owner_all);

    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (bus == nullptr) return;
    settings_ = std::make_unique<ChildGroup>(std::vector<std::string>{settingsDaemon()}, environment(),
                                             home_ / "xfconfd.log");
    // The panel reads its layout through xfconf, so it starts only once that name is on the bus.
    // On a timeout panel_ stays unset.
    if (!waitUntil([&] { return bus->isServiceRegistered("org.xfce.Xfconf").value(); }, kHangLimit)) return;
    panel_ = std::make_unique<ChildGroup>(std::vector<std::string>{"/usr/bin/xfce4-panel"}, environment(),
                                          home_ / "panel.log");
    // A running panel process isn't enough: the tray plugin has to load and register as host
    // before items can show.
    hostsItems_ = waitUntil([] { return hostRegistered(); }, kHangLimit);
}

// This process's variables, with the folders a desktop's programs write to
// in the panel's home; no accessibility bus, which the test's bus lacks.
std::vector<std::string> XfcePanel::environment() const {
    const std::vector<std::pair<std::string, std::filesystem::path>> folders{
        {"HOME", home_.path()},
        {"XDG_CONFIG_HOME", home_ / ".config"},
        {"XDG_CACHE_HOME", home_ / ".cache"},
        {"XDG_DATA_HOME", home_ / ".local/share"},
        {"XDG_RUNTIME_DIR", home_ / "runtime"}};
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string text(*variable);
        // "HOME=/root" gives "HOME"; an entry without '=' is taken whole, as find returns npos.
        const std::string name = text.substr(0, text.find('='));
        const bool replaced = std::ranges::any_of(folders, [&](const auto& folder) { return folder.first == name; });
        // Inherited values are dropped here and the new ones appended below, so none of these
        // names appears twice with conflicting values.
        if (replaced || name == "NO_AT_BRIDGE") continue;
        variables.push_back(text);
    }
    for (const auto& [name, folder] : folders) variables.push_back(name + "=" + folder.string());
    variables.emplace_back("NO_AT_BRIDGE=1");
    return variables;
}

} // namespace qvn::testing
