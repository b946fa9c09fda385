// Every tab at the dashboard's first and smallest size, 640 × 600, and
// every sheet at that size or its own fixed one, in English and in
// Simplified Chinese, in the app's own look, through the snapshot tool's
// scenes: nothing a user should see runs past the edges of the viewport it
// shows in, and every button shows its whole label. The tabs carry a long
// banner, which has to share the header with the title.

#include "QuorvaneApp/Snap/SnapScene.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"
#include "QuorvaneApp/Views/Kit/AppLook.hpp"
#include "support/PlatformFixture.hpp"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <QStyleFactory>
#include <QTranslator>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace qvn {
namespace {

constexpr QSize kFirstSize(640, 600);

struct ViewCase {
    const char* name;
    const char* fixtureFile;          // in the fixtures folder
    const char* tab;                  // the dashboard's tab over the fixture's data; none for a sheet
    std::vector<const char*> buttons; // object names that must be shown
};

void PrintTo(const ViewCase& viewCase, std::ostream* out) { *out << viewCase.name; }

const std::vector<ViewCase>& viewCases() {
    static const std::vector<ViewCase> cases{
        {"status", "status-busy.json", "Status", {"why", "sleepNow"}},
        {"timer", "timer-busy.json", "Timer", {}},
        {"workload", "busy-table.json", "Workload", {}},
        {"focus", "focus-managed.json", "Focus", {}},
        {"disk", "disk-low-space.json", "Disk", {}},
        {"blockers", "dashboard-blockers.json", "Sleep blockers", {}},
        {"settings", "settings-helper-error.json", "Settings", {}},
        {"setup", "setup-helper.json", nullptr, {}},
        {"tour", "tour.json", nullptr, {}},
        {"decisionLog", "decision-log.json", nullptr, {}},
        {"backpack", "backpack-sheet.json", nullptr, {}},
        {"appPicker", "app-picker.json", nullptr, {}},
        {"workloadGuide", "guide-technical.json", nullptr, {}},
        {"workloadSettings", "panel-frost.json", nullptr, {}},
        {"feedback", "feedback-bug-queued.json", nullptr, {"send"}},
    };
    return cases;
}

nlohmann::json fixtureOf(const ViewCase& viewCase) {
    std::ifstream file(std::string(QVN_FIXTURES_DIR) + "/" + viewCase.fixtureFile);
    nlohmann::json fixture = nlohmann::json::parse(file);
    if (viewCase.tab == nullptr) return fixture;
    // A tab's data with the dashboard around it; the members of the tab's
    // own snapshot view mean nothing there.
    fixture.erase("view");
    fixture["snapView"] = "dashboard";
    fixture["requestedTab"] = viewCase.tab;
    fixture["banner"] = {{"text", "Resumed Claude Code · /. A large app can take a few seconds to redraw; if it "
                                  "stays unresponsive, use Kill."},
                         {"tone", "warning"}};
    return fixture;
}

// The area a widget is seen through: the viewport of the nearest scroll
// area around it, else the scene's root.
const QWidget& viewportOf(const QWidget& widget, const QWidget& root) {
    for (const QWidget* up = widget.parentWidget(); up && up != &root; up = up->parentWidget()) {
        const auto* area = qobject_cast<const QAbstractScrollArea*>(up->parentWidget());
        if (area && area->viewport() == up) return *up;
    }
    return root;
}

std::string describe(const QWidget& widget) {
    std::string text = widget.metaObject()->className();
    if (!widget.objectName().isEmpty()) text += " \"" + widget.objectName().toStdString() + "\"";
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget); button && !button->text().isEmpty()) {
        text += " '" + button->text().toStdString() + "'";
    }
    return text;
}

class FirstSizeLayoutTest : public testing::PlatformFixture,
                            public ::testing::WithParamInterface<std::tuple<ViewCase, AppLanguage>> {
protected:
    static void SetUpTestSuite() {
        font_ = QApplication::font();
        palette_ = QApplication::palette();
        styleName_ = QApplication::style()->name();
        applyAppLook(*qApp);
    }
    static void TearDownTestSuite() {
        QApplication::setStyle(QStyleFactory::create(styleName_));
        QApplication::setPalette(palette_);
        QApplication::setFont(font_);
    }
    void SetUp() override {
        PlatformFixture::SetUp();
        if (loadTranslation(translator_, std::get<AppLanguage>(GetParam()))) {
            QCoreApplication::installTranslator(&translator_);
        }
    }
    void TearDown() override {
        QCoreApplication::removeTranslator(&translator_);
        PlatformFixture::TearDown();
    }

    QTranslator translator_;
    static inline QFont font_;
    static inline QPalette palette_;
    static inline QString styleName_;
};

TEST_P(FirstSizeLayoutTest, EverythingShowsInsideItsWidthAndButtonsKeepTheirLabels) {
    const ViewCase& viewCase = std::get<ViewCase>(GetParam());
    SnapScene scene({readSnapFixture(fixtureOf(viewCase)), "", std::nullopt});
    QWidget& root = scene.root();
    // A sheet has a size of its own, which may be larger.
    scene.render(viewCase.tab != nullptr ? kFirstSize : kFirstSize.expandedTo(root.minimumSize()));
    if (viewCase.tab != nullptr) {
        ASSERT_EQ(root.size(), kFirstSize) << "the dashboard needs more than its first size";
    }

    for (const QWidget* widget : root.findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->isWindow() || widget->size().isEmpty()) continue;
        const QWidget& viewport = viewportOf(*widget, root);
        const QRect place(widget->mapTo(&viewport, QPoint()), widget->size());
        EXPECT_TRUE(place.left() >= 0 && place.right() < viewport.width())
            << describe(*widget) << " lies at " << place.left() << ".." << place.right() << " in a viewport "
            << viewport.width() << " wide";
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget); button && !button->text().isEmpty()) {
            EXPECT_GE(button->width(), button->sizeHint().width()) << describe(*button) << " is cut";
        }
    }
    if (viewCase.tab != nullptr) {
        // The title whole on its line; the subtitle whole, on at most three
        // lines beside the banner.
        const auto* title = root.findChild<QLabel*>("tabTitle");
        const auto* subtitle = root.findChild<QLabel*>("tabSubtitle");
        ASSERT_TRUE(title && subtitle);
        EXPECT_GE(title->width(), title->sizeHint().width());
        EXPECT_GE(subtitle->height(), subtitle->heightForWidth(subtitle->width()));
        EXPECT_LE(subtitle->height(), 3 * subtitle->fontMetrics().lineSpacing() + 2) << "squeezed by the banner";
    }
    for (const char* name : viewCase.buttons) {
        const auto* button = root.findChild<QAbstractButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_TRUE(button->isVisible()) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(ViewsAndLanguages, FirstSizeLayoutTest,
                         ::testing::Combine(::testing::ValuesIn(viewCases()),
                                            ::testing::Values(AppLanguage::english, AppLanguage::chinese)),
                         [](const auto& info) {
                             return std::string(std::get<ViewCase>(info.param).name) +
                                    (std::get<AppLanguage>(info.param) == AppLanguage::english ? "English"
                                                                                                : "Chinese");
                         });

} // namespace
} // namespace qvn
