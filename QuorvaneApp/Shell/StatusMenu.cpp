/*
 * Builds a QMenu from the status menu's entries and keeps it up to date. fillStatusMenu() adds one
 * action per entry, going down into submenus; followStatusMenu() compares the old and new entries
 * and either rewrites those actions in place or empties the menu and fills it again. The in-place
 * way pairs actions with entries by position, so the menu must hold just what fillStatusMenu() put
 * there.
 */
#include "QuorvaneApp/Shell/StatusMenu.hpp"

#include "QuorvaneApp/Views/Kit/PlainText.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"

#include <QAction>
#include <QKeySequence>
#include <QList>

#include <cstddef>

namespace qvn {
namespace {

QString titleOf(const StatusMenuEntry& entry) { return menuText(uiString(entry.title)); }

// `menu` holds one action per entry, as fillStatusMenu made them.
void retitle(QMenu& menu, const std::vector<StatusMenuEntry>& entries) {
    const QList<QAction*> actions = menu.actions();
    for (std::size_t at = 0; at < entries.size(); ++at) {
        const StatusMenuEntry& entry = entries[at];
        QAction* action = actions.at(static_cast<qsizetype>(at));
        // A separator has no text to change, but it is an action too and takes up a position.
        if (entry.kind == StatusMenuEntry::Kind::separator) continue;
        action->setText(titleOf(entry));
        if (entry.kind == StatusMenuEntry::Kind::submenu) {
            // The submenu's own QMenu is kept and only its actions change, which is what lets it
            // stay open.
            retitle(*action->menu(), entry.submenu);
            continue;
        }
        action->setEnabled(entry.enabled);
        action->setChecked(entry.checked);
    }
}

// The submenus are the menu's children, which clear() leaves behind. Later,
// not now: one may be open on the screen.
void empty(QMenu& menu) {
    for (QAction* action : menu.actions()) {
        if (QMenu* submenu = action->menu()) submenu->deleteLater();
    }
    menu.clear();
}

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
                // A shortcut of "q" becomes Ctrl+Q.
                action->setShortcut(QKeySequence(QStringLiteral("Ctrl+") + QString::fromStdString(entry.shortcut)));
            }
            if (entry.action != StatusMenuAction::none) {
                // Both are captured by copy, as the caller's entries may be gone when the action
                // fires. An in-place update leaves this copy as it was.
                QObject::connect(action, &QAction::triggered, [perform, entry] { perform(entry); });
            }
            break;
        }
        }
    }
}

void followStatusMenu(QMenu& menu, const std::vector<StatusMenuEntry>& shown,
                      const std::vector<StatusMenuEntry>& entries,
                      const std::function<void(const StatusMenuEntry&)>& perform) {
    if (entries == shown) return;
    // The same shape means that positions still match, which retitle() relies on to index the
    // actions.
    if (sameShape(entries, shown)) {
        retitle(menu, entries);
        return;
    }
    empty(menu);
    fillStatusMenu(menu, entries, perform);
}

} // namespace qvn
