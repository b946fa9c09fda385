#pragma once
// Backpack Mode. For now it holds what its ticks read of the machine (the
// temperature and the lid) and the 5-second Backpack timer: present while
// Backpack Mode is enabled, its firing spawning a tick that holds this part
// through its lifetime, and nothing while the shutting-down gate is closed.
// Main executor only.

#include "QuorvaneApp/State/AppContext.hpp"
#include "QVNCore/Async/Lifetime.hpp"
#include "QVNCore/Async/Published.hpp"
#include "QVNCore/Async/RepeatingTimer.hpp"
#include "QVNCore/Async/Task.hpp"
#include "QVNCore/KeepAwake/LidStateReading.hpp"
#include "QVNCore/Workload/TemperatureReading.hpp"

#include <functional>
#include <memory>
#include <optional>

namespace qvn {

struct AppEnvironment;

class BackpackControl {
public:
    static constexpr Duration kInterval = std::chrono::seconds(5);

    BackpackControl(AppContext& context, const AppEnvironment& environment);
    BackpackControl(const BackpackControl&) = delete;
    BackpackControl& operator=(const BackpackControl&) = delete;

    // Nothing without a reading.
    const Published<std::optional<double>>& temperatureC() const { return temperatureC_; }
    // Nothing when the machine cannot tell.
    const Published<std::optional<bool>>& lidClosed() const { return lidClosed_; }
    // Reads both again, publishing each when it differs.
    void readSensors();

    // Opened on first use and kept: the machine's sensor, or one that never
    // gives a reading when the sensor cannot be opened.
    TemperatureReading& temperatureSensor();

    // Nothing while the timer runs.
    void startBackpackTimer();
    void stopBackpackTimer() { backpackTimer_.reset(); }
    bool hasBackpackTimer() const { return backpackTimer_.has_value(); }

    // One round of Backpack Mode; the controller gives it its work.
    Task<void> backpackTick() { co_return; }

private:
    AppContext& context_;
    std::function<std::unique_ptr<TemperatureReading>()> openTemperatureSensor_;
    std::unique_ptr<TemperatureReading> temperatureSensor_;
    std::shared_ptr<const LidStateReading> lidState_;
    Published<std::optional<double>> temperatureC_;
    Published<std::optional<bool>> lidClosed_;
    std::optional<RepeatingTimer> backpackTimer_;
    Lifetime lifetime_;
};

} // namespace qvn
