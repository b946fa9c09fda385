#include "QuorvaneApp/State/BackpackControl.hpp"

#include "QuorvaneApp/State/AppEnvironment.hpp"
#include "QuorvaneApp/State/WhileAlive.hpp"
#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Workload/NoTemperatureSensor.hpp"

namespace qvn {

BackpackControl::BackpackControl(AppContext& context, const AppEnvironment& environment)
    : context_(context), openTemperatureSensor_(environment.openTemperatureSensor), lidState_(environment.lidState) {}

void BackpackControl::readSensors() {
    temperatureC_.setIfChanged(temperatureSensor().celsius());
    lidClosed_.setIfChanged(lidState_->isClosed());
}

TemperatureReading& BackpackControl::temperatureSensor() {
    if (!temperatureSensor_) {
        temperatureSensor_ = openTemperatureSensor_ ? openTemperatureSensor_() : nullptr;
        if (!temperatureSensor_) temperatureSensor_ = std::make_unique<NoTemperatureSensor>();
    }
    return *temperatureSensor_;
}

void BackpackControl::startBackpackTimer() {
    if (backpackTimer_) return;
    backpackTimer_.emplace(context_.executor(), kInterval, [this] {
        if (!context_.shuttingDown().isOpen()) return;
        spawn(context_.executor(), whileAlive(lifetime_.ref(*this), &BackpackControl::backpackTick));
    });
}

} // namespace qvn
