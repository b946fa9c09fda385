#pragma once
// Shows the one Focus challenge panel. The Qt form draws the panel; the
// recording form here keeps what was asked, for tests and for runs without
// a display. Main executor only.

#include "QVNCore/Services/FocusConfig.hpp"
#include "QVNCore/Services/MathChallenge.hpp"
#include "QVNCore/Services/TypeChallenge.hpp"
#include "QVNCore/Services/WaitChallenge.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qvn {

class ChallengePresenting {
public:
    struct Request {
        // What passing unlocks: "grant:" or "restore:" and a bundle id.
        std::string key;
        std::string appName;
        std::string submitLabel;
        FocusChallenge challenge = FocusChallenge::math;
        MathChallenge math;
        WaitChallenge wait;
        TypeChallenge type;
        std::function<void()> onPass;
        std::function<void()> onGiveUp;
    };

    using Factory = std::function<std::unique_ptr<ChallengePresenting>()>;

    virtual ~ChallengePresenting() = default;

    // Closes any open challenge without running its callbacks, then shows
    // this one.
    virtual void present(Request request) = 0;
    // Closes the open challenge; neither callback runs.
    virtual void dismiss() = 0;
    // The key of the open challenge's request.
    virtual std::optional<std::string> openKey() const = 0;
};

class RecordingChallengePresenter final : public ChallengePresenting {
public:
    static Factory factory();

    void present(Request request) override;
    void dismiss() override;
    std::optional<std::string> openKey() const override;

    // Every request presented, oldest first.
    const std::vector<std::string>& presentedKeys() const { return presentedKeys_; }
    // Answers the open challenge as the user would; it closes first.
    void pass();
    void giveUp();

private:
    std::optional<Request> open_;
    std::vector<std::string> presentedKeys_;
};

} // namespace qvn
