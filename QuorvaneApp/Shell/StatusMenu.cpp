#include "QuorvaneApp/Shell/StatusMenu.hpp"

#include "QuorvaneApp/Views/Kit/PlainText.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"

#include <QKeySequence>

namespace qvn {
namespace {

QString titleOf(const StatusMenuEntry& entry) { return menuText(uiString(entry.title)); }

} // namespace

void fillStatusMenu(QMenu& menu, const std::vector<StatusMenuEntry>& entries,
                    const std::function<void(const StatusMenuEntry&)>& perform) {
    for (const StatusMenuEntry& entry : entries) {
        switch (entry.kind) {
        case StatusMenuEntry::Kind::separator:
            menu.addSeparator();
            break;
        case StatusMenuEntry::Kind::submenu:
            fillStatusMenu(*menu.addMenu(titleOf(entry)), entry.submenu, perform);
            break;
        case StatusMenuEntry::Kind::item: {
            QAction* action = menu.addAction(titleOf(entry));
            action->setEnabled(entry.enabled);
            action->setCheckable(entry.checkable);
            action->setChecked(entry.checked);
            if (!entry.shortcut.empty()) {
                action->setShortcut(QKeySequence(QStringLiteral("Ctrl+") + QString::fromStdString(entry.shortcut)));
            }
            if (entry.action != StatusMenuAction::none) {
                QObject::connect(action, &QAction::triggered, [perform, entry] { perform(entry); });
            }
            break;
        }
        }
    }
}

} // namespace qvn
