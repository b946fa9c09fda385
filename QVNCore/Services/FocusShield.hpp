#pragma once
// The model behind Focus Shield: the rules, whether a Focus session runs and
// until when, and the grace windows in which a blocked app may be used after
// its challenge was passed. It answers what should happen to an app now and
// keeps its rules and session flag in its state file; grace windows live in
// memory only. It enforces nothing.
//
// Times are seconds since 1970. Not thread-safe: its owner uses it from the
// main thread.

#include "QVNCore/Services/FocusConfig.hpp"
#include "QVNCore/Support/StateLocation.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace qvn {

enum class FocusDecision { allowed, hidden, blocked };

class FocusShield {
public:
    // The wall clock, in seconds since 1970.
    using Clock = std::function<double()>;

    static constexpr const char* kFileName = "focus-shield.json";

    // Default rules, no session and no grace; reads nothing. `now` defaults
    // to the system clock.
    explicit FocusShield(StateLocation configURL, Clock now = {});

    const StateLocation& configURL() const { return configURL_; }

    // The owner edits the rules here.
    FocusConfig config;

    // Replaces the rules and the session flag with the file's and forgets
    // every grace window. A missing file changes nothing. Throws
    // std::system_error or JsonError on a file that cannot be read or
    // decoded, and then changes nothing.
    void load();
    // Writes the rules and the session flag whole and atomically, creating
    // the folder. Throws std::filesystem_error or std::system_error; the
    // previous file then stays as it was.
    void save() const;

    // Without minutes, a session until stopped; with them, one that ends
    // max(0, minutes) minutes from now. Neither saves.
    void startSession(std::optional<std::int64_t> minutes);
    void stopSession();
    // Whether a session runs and has not reached its end. A session past its
    // end stays recorded as running until stopped.
    bool isActive(double at) const;

    // Hidden first, then blocked or vaulted unless in grace, else allowed;
    // whether a session runs does not matter.
    FocusDecision decision(const std::string& bundleId, double at) const;
    bool isInGrace(const std::string& bundleId, double at) const;
    // Opens a window of max(0, graceSeconds) from `at`, replacing any earlier
    // one, whether or not the app is blocked.
    void grantGrace(const std::string& bundleId, double at);

private:
    StateLocation configURL_;
    Clock now_;
    bool isSessionRunning_ = false;
    std::map<std::string, double> graceExpiry_;
};

} // namespace qvn
