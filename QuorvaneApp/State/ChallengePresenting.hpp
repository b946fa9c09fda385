#pragma once
// The one Focus challenge: the open request and what answering it does. It
// drives one panel, which only draws the request and forwards the user's
// answers back here as pass() or giveUp(). At most one request is open;
// presenting a new one closes the old without its callbacks. The Qt window
// is one panel; the recording panel here keeps what was shown, for tests and
// for runs without a display. Main executor only.

#include "QVNCore/Services/FocusConfig.hpp"
#include "QVNCore/Services/MathChallenge.hpp"
#include "QVNCore/Services/TypeChallenge.hpp"
#include "QVNCore/Services/WaitChallenge.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qvn {

class ChallengeShowing;

class ChallengePresenting {
public:
    struct Request {
        // What passing unlocks: "grant:" or "restore:" and a bundle id.
        std::string key;
        std::string appName;
        // The app's icon file; a placeholder shows when none.
        std::optional<std::filesystem::path> icon;
        std::string submitLabel;
        FocusChallenge challenge = FocusChallenge::math;
        MathChallenge math;
        WaitChallenge wait{0, 0};
        TypeChallenge type;
        std::function<void()> onPass;
        std::function<void()> onGiveUp;
    };

    using Factory = std::function<std::unique_ptr<ChallengePresenting>()>;

    explicit ChallengePresenting(std::unique_ptr<ChallengeShowing> panel);
    ~ChallengePresenting();
    ChallengePresenting(const ChallengePresenting&) = delete;
    ChallengePresenting& operator=(const ChallengePresenting&) = delete;

    // Closes any open request without its callbacks, then shows this one.
    void present(Request request);
    // Closes the open request; neither callback runs. Nothing when closed.
    void dismiss();
    // The open request; the same one, unchanged, until it closes.
    const Request* openRequest() const { return open_ ? &*open_ : nullptr; }
    std::optional<std::string> openKey() const;
    // Raises the open panel as it stands, answers typed so far included.
    void bringToFront();
    // The user's answers: each closes first, so the callback may present
    // again. Nothing when closed.
    void pass();
    void giveUp();

    ChallengeShowing& panel() const { return *panel_; }

private:
    void answer(std::function<void()> Request::*callback);

    std::unique_ptr<ChallengeShowing> panel_;
    std::optional<Request> open_;
};

// What draws the open request.
class ChallengeShowing {
public:
    virtual ~ChallengeShowing() = default;
    // A new panel for this request, in front.
    virtual void show(const ChallengePresenting::Request& request) = 0;
    virtual void raise() = 0;
    virtual void close() = 0;
};

class RecordingChallengePanel final : public ChallengeShowing {
public:
    // Presenting over a recording panel.
    static ChallengePresenting::Factory factory();

    void show(const ChallengePresenting::Request& request) override { shownKeys_.push_back(request.key); }
    void raise() override { ++raised_; }
    void close() override { ++closed_; }

    // Every request shown, oldest first.
    const std::vector<std::string>& shownKeys() const { return shownKeys_; }
    int raisedCount() const { return raised_; }
    int closedCount() const { return closed_; }

private:
    std::vector<std::string> shownKeys_;
    int raised_ = 0;
    int closed_ = 0;
};

} // namespace qvn
