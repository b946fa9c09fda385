/*
 * Makes one orange text label; the tag form then adds margins and a tinted ground.
 */
#include "QuorvaneApp/Views/Kit/ExperimentalBadge.hpp"

#include "QuorvaneApp/State/Kit/Palette.hpp"
#include "QuorvaneApp/Views/Kit/KitPieces.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"

#include <QLabel>

namespace qvn {

QLabel* experimentalBadge(ExperimentalBadge form) {
    const QString text = uiString(uiKey("EXPERIMENTAL"));
    if (form == ExperimentalBadge::plain) return textLabel(text, 7, 700, palette::orange);
    QLabel* badge = textLabel(text, 8, 700, palette::orange);
    badge->setContentsMargins(5, 2, 5, 2);
    // An alpha of 31 out of 255 makes the ground about 12 percent opaque.
    badge->setStyleSheet(QStringLiteral("background: rgba(232,147,90,31); border-radius: 4px;"));
    return badge;
}

} // namespace qvn
