#pragma once
// The session fields that every view of the session shows (the popover and
// the Timer tab): a step of the snapshot goes to `step`, which repaints the
// countdown or asks for a rebuild; a change of the configuration, the
// helper's error, the power readings, Low Power Mode or the busy keys goes
// to `changed`. A view adds the fields only it shows.

#include "QVNCore/Async/Subscription.hpp"
#include "QVNCore/KeepAwake/SessionSnapshot.hpp"

#include <functional>
#include <vector>

namespace qvn {

class SessionControl;

std::vector<Subscription> followSessionFields(const SessionControl& session,
                                              std::function<void(const SessionSnapshot&)> step,
                                              std::function<void()> changed);

} // namespace qvn
