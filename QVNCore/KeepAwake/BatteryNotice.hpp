#pragma once
// The notices the session store posts about the battery. The builders are
// the only source of their texts.

#include <cstdint>
#include <string>

namespace qvn {

struct BatteryNotice {
    std::string title;
    std::string body;
    bool critical = false;  // not passed to the notifier

    bool operator==(const BatteryNotice&) const = default;
};

namespace BatteryNoticeBuilder {

BatteryNotice warning(std::int64_t percent, bool protect);
BatteryNotice critical(std::int64_t percent, bool protect, bool forceSleep, bool grace);
BatteryNotice powerRestored(bool inTime);
BatteryNotice graceEnded(bool forceSleep);

} // namespace BatteryNoticeBuilder

} // namespace qvn
