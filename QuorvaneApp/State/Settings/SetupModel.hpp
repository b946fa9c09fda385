#pragma once
// The first-run setup without its widgets: three steps (language and
// style, the privileged helper, the four things the app does), their dots
// and buttons, the choices saved the moment they are made, and the finish
// that marks the setup completed and the tour seen. Each sheet makes a new
// model, so it opens on the first step with the saved choices selected.
// Main executor only.

#include "QuorvaneApp/State/Settings/StepSequence.hpp"
#include "QuorvaneApp/State/UIText.hpp"
#include "QVNCore/KeepAwake/ConfigEnums.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvn {

class SessionControl;

enum class SetupStep { welcome, dependencies, tour };

// The status card of the helper step.
struct HelperCard {
    bool dotActive = false;
    UIText status;
    UIText note;
    // The helper's last error, verbatim.
    std::optional<UIText> error;
    UIText button;

    bool operator==(const HelperCard&) const = default;
};

HelperCard helperCard(bool helperReady, const std::optional<std::string>& helperError);

// One of the four things the app does, on the last step.
struct FeatureTile {
    std::string_view symbol;
    UIText title;
    UIText body;

    bool operator==(const FeatureTile&) const = default;
};

// Row by row, two to a row.
std::vector<FeatureTile> setupFeatureTiles();

// The helper step's explanation; its `pmset` and `shutdown` are code.
UIText helperExplanation();

class SetupModel {
public:
    // `hide` clears the flag that presents the sheet; `dismiss` closes it.
    SetupModel(SessionControl& session, std::function<void()> hide, std::function<void()> dismiss);

    SetupStep step() const { return static_cast<SetupStep>(steps_.current()); }
    const StepSequence& steps() const { return steps_; }
    // "Continue", or "Start Using Quorvane" on the last step.
    UIText primaryTitle() const;

    // Steps change at once.
    void back() { steps_.back(); }
    // On the last step, finish.
    void advance();
    // Completed, published, the flag cleared, the tour seen, dismissed.
    // "Skip" comes here too: choices made so far stay saved.
    void finish();

    AppLanguage language() const;
    UIWritingStyle style() const;
    // Saved, published, and the preference written for the next launch;
    // texts on screen keep their language.
    void chooseLanguage(AppLanguage language);
    void chooseStyle(UIWritingStyle style);
    // The saved style's description, verbatim.
    UIText styleDescription() const;

    HelperCard helperCard() const;
    // Starts an installation and lets it report through the banner; a press
    // while one runs starts nothing.
    void installHelper();

private:
    SessionControl& session_;
    std::function<void()> hide_;
    std::function<void()> dismiss_;
    StepSequence steps_{3};
};

} // namespace qvn
