#pragma once
// The Backpack settings sheet's working copy and the edits its controls make
// on it, the texts that follow the copy and the Backpack status, and what
// "Done" stores. The copy reaches the configuration only through Done.

#include "QuorvaneApp/State/UIText.hpp"
#include "QVNCore/KeepAwake/BackpackSettings.hpp"
#include "QVNCore/Workload/BackpackStatus.hpp"
#include "QVNCore/Workload/RunningAppListing.hpp"
#include "QVNCore/Workload/SampleSnapshot.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qvn {

// Which list of the copy the app picker adds to.
enum class PickerTarget { whitelist, blacklist, custom };

std::vector<std::string>& listFor(BackpackSettings& draft, PickerTarget target);
const std::vector<std::string>& listFor(const BackpackSettings& draft, PickerTarget target);

// A preset chip: the intensity, and neither custom threshold.
void choosePreset(BackpackSettings& draft, BackpackIntensity intensity);
// "Use preset": both thresholds cleared, the intensity kept.
void clearCustomThresholds(BackpackSettings& draft);
// Swaps the identifier's first entry in "My list" with its neighbour `step`
// away; nothing at the ends or for an identifier that is not there.
void move(BackpackSettings& draft, const std::string& bundleId, int step);
void removeFromMyList(BackpackSettings& draft, const std::string& bundleId);
// Every entry equal to the identifier goes; the rest keep their order.
void removeFrom(BackpackSettings& draft, PickerTarget target, const std::string& bundleId);
// Appended unless the target's own list holds it already.
void add(BackpackSettings& draft, const std::string& bundleId, PickerTarget target);

struct ThresholdSlider {
    int minimum = 0;
    int maximum = 0;
};
inline constexpr ThresholdSlider kTemperatureSlider{60, 95};
inline constexpr ThresholdSlider kWorkloadSlider{30, 100};

// The copy's own threshold for the basis, else its intensity's.
double thresholdValue(const BackpackSettings& draft, BackpackBasis basis);
// "82°C", "75%": no decimals, the unit right after.
std::string thresholdText(double value, BackpackBasis basis);
// A user's move of that basis's slider; the other threshold stays.
void setThreshold(BackpackSettings& draft, BackpackBasis basis, double value);
// "Use preset" shows while either threshold is set.
bool usePresetShown(const BackpackSettings& draft);

// A sample carried a temperature: the temperature slider works.
bool hasTemperatureReading(const BackpackStatus& status);
// The line above the temperature threshold.
UIText temperatureStatusText(const BackpackStatus& status);
// The detail of "Leave apps alone after I unfreeze": whole minutes, and a
// negative cooldown counts as none, as the cooldown itself does.
UIText cooldownDetail(std::int64_t cooldownSeconds);

// The name of the running app with that identifier, else of the sample's
// app with it, else the identifier itself.
std::string displayName(const std::string& bundleId, const std::vector<RunningApp>& runningApps,
                        const std::optional<SampleSnapshot>& memory);

struct MyListRow {
    std::string bundleId;
    std::string position;  // "1."
    std::string label;
    bool upEnabled = false;
    bool downEnabled = false;

    bool operator==(const MyListRow&) const = default;
};
std::vector<MyListRow> myListRows(const BackpackSettings& draft,
                                  const std::function<std::string(const std::string&)>& label);

// What Done stores: the current settings with every field the sheet edits
// taken from its copy. Whether the mode is on and the manual-thaw cooldown
// are not shown here, so a change a peer made to them while the sheet was
// open stands.
BackpackSettings settingsOnDone(const BackpackSettings& copy, const BackpackSettings& current);

} // namespace qvn
