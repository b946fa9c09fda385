#pragma once
// The control commands of the Disk and Sleep blockers tabs: measuring the
// rebuildable caches, emptying one, purging the disk buffer cache, and the
// power assertions of other processes with a way to end one. Deleting,
// purging and stopping need confirm=true, checked before anything else.
// Unlike the tabs' own buttons, they set no banner: the reply says how it
// went.

#include "QuorvaneApp/State/Control/AppControlAPI.hpp"

#include <memory>

namespace qvn {

class AppState;

// The rows of disk.scan, disk.delete, disk.purge, blockers.list and
// blockers.stop.
ControlCommandTable blockersAndDiskCommands(const std::weak_ptr<AppState>& state);

} // namespace qvn
