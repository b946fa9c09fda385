#include "QuorvaneApp/Views/Kit/KitRootBinding.hpp"

#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/Views/Kit/KitRoot.hpp"
#include "State/StateTestEnvironment.hpp"
#include "support/PlatformFixture.hpp"

#include <QWidget>

#include <gtest/gtest.h>

namespace qvn {
namespace {

class KitRootBindingTest : public testing::PlatformFixture {
protected:
    std::shared_ptr<AppState> makeState(std::map<std::string, std::string> variables, bool systemLowPower) {
        AppEnvironment environment = testing::stateTestEnvironment(executor, *this, home() / "helper.sock", std::move(variables));
        environment.systemLowPowerMode = [systemLowPower] { return systemLowPower; };
        environment.accessibilityDisplay = [] { return platform::AccessibilityDisplay{false, true}; };
        return AppState::make(std::move(environment));
    }

    ManualExecutor executor;
};

TEST_F(KitRootBindingTest, TheRootCarriesTheAppsLowMotionAndFollowsTheSetting) {
    const auto state = makeState({}, true);
    QWidget root;
    auto* child = new QWidget(&root);
    new KitRootBinding(root, state->session());
    // Low Power Mode is on and the setting follows it.
    EXPECT_EQ(kitEnvironment(*child), (KitEnvironment{true, true, false}));

    state->session().setLowMotionInLowPower(false);
    EXPECT_FALSE(kitEnvironment(*child).lowMotion);
}

TEST_F(KitRootBindingTest, TheVariableSwitchesLowMotionOnWhateverThePowerSays) {
    const auto state = makeState({{"QVN_LOW_MOTION", "1"}}, false);
    QWidget root;
    new KitRootBinding(root, state->session());
    EXPECT_TRUE(kitEnvironment(root).lowMotion);
}

} // namespace
} // namespace qvn
