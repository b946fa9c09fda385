/*
 * Checks that a session's display settings reach the widgets below a bound root. The fixture
 * replaces the environment's sources, then asks for the session; a KitRootBinding joins that
 * session to a root, and kitEnvironment reads the outcome from the root or a child.
 */
#include "QuorvaneApp/Views/Kit/KitRootBinding.hpp"

#include "QuorvaneApp/Views/Kit/KitRoot.hpp"
#include "Views/ViewFixture.hpp"

#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace qvn {
namespace {

class KitRootBindingTest : public testing::ViewFixture {
protected:
    SessionControl& session(std::map<std::string, std::string> variables, bool systemLowPower) {
        AppEnvironment& environment = parts().environment;
        // The sources are replaced before the session is requested, so it never starts from the
        // real machine's variables or power state.
        environment.variables = testing::fixedVariables(std::move(variables));
        environment.systemLowPowerMode = [systemLowPower] { return systemLowPower; };
        environment.accessibilityDisplay = [] { return platform::AccessibilityDisplay{false, true}; };
        return parts().session();
    }
};

TEST_F(KitRootBindingTest, TheRootCarriesTheAppsLowMotionAndFollowsTheSetting) {
    // The local variable hides the method of the same name even in its own initialiser, so the
    // call needs this.
    SessionControl& session = this->session({}, true);
    QWidget root;
    auto* child = new QWidget(&root);
    new KitRootBinding(root, session);
    // Low Power Mode is on and the setting follows it.
    EXPECT_EQ(kitEnvironment(*child), (KitEnvironment{true, true, false}));

    // The power state still says low, so the change seen by the child comes from the setting
    // alone, through the existing binding.
    session.setLowMotionInLowPower(false);
    EXPECT_FALSE(kitEnvironment(*child).lowMotion);
}

TEST_F(KitRootBindingTest, TheVariableSwitchesLowMotionOnWhateverThePowerSays) {
    SessionControl& session = this->session({{"QVN_LOW_MOTION", "1"}}, false);
    QWidget root;
    new KitRootBinding(root, session);
    EXPECT_TRUE(kitEnvironment(root).lowMotion);
}

} // namespace
} // namespace qvn
