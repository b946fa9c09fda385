#pragma once
// What Restore Sleep did, for callers that report it on (the control API's
// session.stop, the Backpack controller); the views read the banner instead.

#include <string>

namespace qvn {

struct RestoreSleepOutcome {
    enum class Kind { restored, failed, skippedBusy };
    Kind kind = Kind::restored;
    std::string message;  // the banner text when failed, else empty

    bool operator==(const RestoreSleepOutcome&) const = default;
};

} // namespace qvn
