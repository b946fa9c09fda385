#pragma once
// What the application state would otherwise take from the machine. The
// app uses system(executor); tests replace readers with fakes and point the
// folders and the helper socket at private places.

#include "QuorvaneApp/State/CoreLoadModel.hpp"
#include "QuorvaneApp/State/ChallengePresenting.hpp"
#include "QuorvaneApp/State/EnvironmentLookup.hpp"
#include "QuorvaneApp/State/FrostOverlay.hpp"
#include "QuorvaneApp/State/MainBundle.hpp"
#include "QuorvaneApp/State/SystemNotifier.hpp"
#include "QVNCore/Async/MainExecutor.hpp"
#include "QVNCore/KeepAwake/PowerReading.hpp"
#include "QVNCore/KeepAwake/SessionStore.hpp"
#include "QVNCore/Workload/RunningAppListing.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qvn {

struct AppEnvironment {
    MainExecutor* executor = nullptr;  // every "now" is this executor's

    std::string helperSocketPath;
    double helperTimeoutSeconds = 5.0;

    std::filesystem::path configURL;  // decisions.jsonl lives beside it
    SessionStore::WallClock clock = SessionStore::systemClock;
    // Off in tests that drive the session store's ticks themselves.
    bool sessionTicks = true;

    std::shared_ptr<PowerReading> power;
    std::shared_ptr<RunningAppListing> appListing;
    CoreLoadModel::ReaderFactory coreLoadReaders = CoreLoadModel::nativeReader;
    EnvironmentLookup variables;
    // The operating system's own Low Power Mode switch.
    std::function<bool()> systemLowPowerMode;

    std::optional<MainBundle> mainBundle;
    SystemNotifier::Sink notificationSink;
    // The windowless overlay unless the shell passes its own.
    FrostOverlay::Factory frostFactory = WindowlessFrostOverlay::factory();
    // The Focus challenge panel; the recording one unless the shell passes its own.
    ChallengePresenting::Factory challengeFactory = RecordingChallengePresenter::factory();

    // The machine's own parts: the default helper socket, the configuration
    // file of the configuration folder, pmset, the process's environment
    // and the bundle around the running executable.
    static AppEnvironment system(MainExecutor& executor);
};

} // namespace qvn
