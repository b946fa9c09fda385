#include "platform/ProcessInfo.hpp"

#include "platform/AppleSMC.hpp"
#include "platform/PlatformRoot.hpp"
#include "platform/Poller.hpp"
#include "platform/StandInState.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <charconv>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace qvn::platform {
namespace {

namespace fs = std::filesystem;

constexpr NSProcessInfoThermalState kNominal = 0;
constexpr NSProcessInfoThermalState kSerious = 2;
constexpr NSProcessInfoThermalState kCritical = 3;

std::optional<long long> numberIn(const fs::path& file) {
    std::ifstream stream(file);
    std::string text;
    if (!(stream >> text)) return std::nullopt;
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::string> wordIn(const fs::path& file) {
    std::ifstream stream(file);
    std::string word;
    if (!(stream >> word)) return std::nullopt;
    return word;
}

// The state one zone's temperature reaches among its trip points.
NSProcessInfoThermalState zoneState(const fs::path& zone) {
    const auto temperature = numberIn(zone / "temp");
    if (!temperature) return kNominal;
    NSProcessInfoThermalState state = kNominal;
    for (int trip = 0;; ++trip) {
        const std::string prefix = "trip_point_" + std::to_string(trip);
        const auto type = wordIn(zone / (prefix + "_type"));
        const auto limit = numberIn(zone / (prefix + "_temp"));
        if (!type || !limit) break;
        if (*limit <= 0 || *temperature < *limit) continue;
        if (*type == "hot" || *type == "critical") state = std::max(state, kCritical);
        if (*type == "passive") state = std::max(state, kSerious);
    }
    return state;
}

// The hottest zone's state; none on a machine without thermal zones.
std::optional<NSProcessInfoThermalState> zonesState() {
    std::optional<NSProcessInfoThermalState> state;
    std::error_code error;
    for (fs::directory_iterator entry(sysFolder() / "class" / "thermal", error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->path().filename().string().starts_with("thermal_zone")) {
            state = std::max(state.value_or(kNominal), zoneState(entry->path()));
        }
    }
    return state;
}

// The state the root's var/thermal.json names, if it names one.
std::optional<NSProcessInfoThermalState> rootState() {
    const nlohmann::json root = StandInState(platformRoot(), "thermal").read();
    if (const auto found = root.find("state"); found != root.end() && found->is_number_integer()) {
        return found->get<NSProcessInfoThermalState>();
    }
    return std::nullopt;
}

// The kernel's zones change slowly; they are read as often as the app's
// 10-second health tick reads the level itself. The root's state file is
// watched instead of read again.
constexpr std::chrono::seconds kZonesInterval{10};

// Reports each change of the state; reads the zones only while the root's
// state names none.
class ThermalPoll {
public:
    explicit ThermalPoll(std::function<void()> onChange)
        : onChange_(std::move(onChange)), last_(processInfoThermalState()) {}

    Poller::Wait operator()(const Poller::Deliver& deliver) {
        const std::optional<NSProcessInfoThermalState> named = rootState();
        const std::optional<NSProcessInfoThermalState> zones = named ? std::nullopt : zonesState();
        const NSProcessInfoThermalState now = named ? *named : zones.value_or(kNominal);
        if (now != last_) {
            last_ = now;
            deliver(onChange_);
        }
        // A machine without zones has nothing to read again: only a change
        // of the state file wakes the poll.
        if (!zones) return std::nullopt;
        return kZonesInterval;
    }

private:
    std::function<void()> onChange_;
    NSProcessInfoThermalState last_;
};

} // namespace

NSProcessInfoThermalState processInfoThermalState() {
    const std::optional<NSProcessInfoThermalState> named = rootState();
    return named ? *named : zonesState().value_or(kNominal);
}

struct ThermalStateObservation::Watcher {
    // The first state is read once the file is watched and before
    // returning, so that a change right after the start is reported.
    Watcher(Poster post, std::function<void()> onChange, const std::shared_ptr<Poller>& poller)
        : watch_((poller ? poller : std::make_shared<Poller>())
                     ->watch(std::move(post), {StandInState(platformRoot(), "thermal").path()},
                             [&] { return Poller::Poll(ThermalPoll(std::move(onChange))); })) {}

    std::unique_ptr<Poller::Watch> watch_;
};

ThermalStateObservation::ThermalStateObservation(Poster post, std::function<void()> onChange,
                                                 std::shared_ptr<Poller> poller)
    : watcher_(std::make_unique<Watcher>(std::move(post), std::move(onChange), std::move(poller))) {}
ThermalStateObservation::~ThermalStateObservation() = default;
ThermalStateObservation::ThermalStateObservation(ThermalStateObservation&&) noexcept = default;
ThermalStateObservation& ThermalStateObservation::operator=(ThermalStateObservation&&) noexcept = default;

} // namespace qvn::platform
