#pragma once
// The Settings tab without its widgets: the helper card, the window,
// language, style, icon and setup rows, the frost card, the agent-native
// rules switch with its question, the Nuclear card with its alert, and the
// about card. What the cards show is read from the parts at every redraw;
// the model keeps only the two questions, which live as long as the tab.
// Every setting goes through the parts' setters and actions; tasks started
// here are not awaited and outlive the tab. Main executor only.

#include "QuorvaneApp/State/Kit/Palette.hpp"
#include "QuorvaneApp/State/NuclearMode.hpp"
#include "QuorvaneApp/State/UIText.hpp"
#include "QVNCore/KeepAwake/AppConfig.hpp"
#include "QVNCore/KeepAwake/ConfigEnums.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvn {

class AgentLeases;
class DashboardActivity;
class Nuclear;
class SessionControl;
class WorkloadControl;

struct SettingsHelperCard {
    bool dotActive = false;
    UIText title;
    // The helper's last error, verbatim, shown in orange.
    std::optional<UIText> error;

    bool operator==(const SettingsHelperCard&) const = default;
};

SettingsHelperCard settingsHelperCard(bool helperReady, const std::optional<std::string>& helperError);

// One Dock icon choice.
struct IconTile {
    AppIconVariant variant = AppIconVariant::dark;
    bool selected = false;
    // "Light" or "Dark", verbatim.
    UIText name;
    UIText accessibleName;
    // The bundle's picture of the variant, when there is a bundle; a file
    // that is missing or no image shows `fallbackSymbol` instead.
    std::optional<std::filesystem::path> picture;
    std::string_view fallbackSymbol;
    Paint fill;
    Paint stroke;
    double strokeWidth = 1;

    bool operator==(const IconTile&) const = default;
};

// One tile per variant, dark first.
std::vector<IconTile> iconTiles(AppIconVariant selected, const std::optional<std::filesystem::path>& resourcesFolder);

struct NuclearCard {
    bool dotActive = false;
    UIText status;

    bool operator==(const NuclearCard&) const = default;
};

NuclearCard nuclearCard(bool nuclearReady);

struct NuclearAlert {
    UIText title;
    UIText message;
    UIText destructive;

    bool operator==(const NuclearAlert&) const = default;
};

NuclearAlert nuclearAlert(NuclearMode mode);

// The value-dependent captions: the enumerations' own details, verbatim.
UIText styleCaption(UIWritingStyle style);
UIText iconCaption(AppIconVariant variant);
UIText frostCaption(FrostEffect effect);

class SettingsTabModel {
public:
    // The parts outlive the model.
    SettingsTabModel(SessionControl& session, WorkloadControl& workload, AgentLeases& leases, Nuclear& nuclear,
                     DashboardActivity& dashboard);

    const AppConfig& config() const;
    SettingsHelperCard helperCard() const;
    std::vector<IconTile> iconTiles() const;
    NuclearCard nuclearCard() const;
    // The bundle's version, verbatim.
    UIText version() const;

    // Starts an installation that reports through the banner; a press while
    // one runs starts nothing new.
    void installHelper();
    void setRestoreWindow(bool value);
    // Saved and published, and the preference written for the next launch;
    // texts on screen keep their language.
    void chooseLanguage(AppLanguage language);
    void chooseStyle(UIWritingStyle style);
    // Saved again when it is the variant already chosen.
    void chooseIcon(AppIconVariant variant);
    // The flags alone: the setup keeps its completion, the tour shows
    // whatever was seen.
    void showTour();
    void runSetupAgain();
    void chooseFrostEffect(FrostEffect effect);

    // On switches agent-native rules on; off only asks.
    void switchAgentRules(bool wanted);
    bool confirmAgentOff() const { return confirmAgentOff_; }
    // The question's destructive answer: off, and every agent process back
    // to default scheduling, unless that happened meanwhile.
    void turnAgentRulesOff();
    // However the question closes.
    void agentQuestionClosed() { confirmAgentOff_ = false; }

    const std::optional<NuclearMode>& confirmNuclear() const { return confirmNuclear_; }
    void askNuclear(NuclearMode mode) { confirmNuclear_ = mode; }
    std::optional<NuclearAlert> pendingNuclearAlert() const;
    // The alert's destructive answer for the mode it was shown for: the
    // question closes, then the run starts.
    void runNuclear(NuclearMode mode);
    // However the alert closes.
    void nuclearAlertClosed() { confirmNuclear_.reset(); }

    void sendFeedback();
    void openTip();
    void openReadme();

private:
    SessionControl& session_;
    WorkloadControl& workload_;
    AgentLeases& leases_;
    Nuclear& nuclear_;
    DashboardActivity& dashboard_;
    bool confirmAgentOff_ = false;
    std::optional<NuclearMode> confirmNuclear_;
};

} // namespace qvn
