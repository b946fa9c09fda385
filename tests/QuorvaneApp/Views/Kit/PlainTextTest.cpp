// Texts from other programs show as written: markup in a tooltip, an
// ampersand in a menu entry. (The banner label: AppDelegateTest.)

#include "QuorvaneApp/Views/Kit/PlainText.hpp"
#include "QuorvaneApp/Shell/StatusMenu.hpp"
#include "ShownText.hpp"

#include <QApplication>
#include <QToolTip>

#include <gtest/gtest.h>

namespace qvn {
namespace {

TEST(PlainText, ATooltipShowsMarkupAndLineBreaksAsWritten) {
    QWidget anchor;
    anchor.show();
    QToolTip::showText(anchor.mapToGlobal(QPoint(0, 0)), plainToolTip("Frozen:\n<b>Mail</b> & Notes"), &anchor);
    QLabel* tip = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == "qtooltip_label" && widget->isVisible()) tip = qobject_cast<QLabel*>(widget);
    }
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(testing::shownText(*tip), QString("Frozen:\n<b>Mail</b> & Notes"));
    QToolTip::hideText();
    EXPECT_EQ(plainToolTip(""), "");
}

TEST(PlainText, AMenuEntryKeepsItsAmpersand) {
    StatusMenuEntry entry;
    entry.title = verbatim("Tom & Jerry");
    QMenu menu;
    fillStatusMenu(menu, {entry}, [](const StatusMenuEntry&) {});
    ASSERT_EQ(menu.actions().size(), 1);
    // The text a menu draws: its shortcut marks taken out.
    EXPECT_EQ(menu.actions().front()->iconText(), QString("Tom & Jerry"));
}

} // namespace
} // namespace qvn
