#pragma once
// For tests that install the helper onto the shared default socket: whether
// someone already serves it (the test then skips and leaves it alone), and
// the clean-up that boots the installed job out again.

#include <string>

namespace qvn::testing {

// Whether any program, of any account, listens on the path.
bool somethingListens(const std::string& path);

// Boots out the current helper job of this user through the platform
// root's launchctl; whether the default socket is free within ten seconds.
bool bootOutInstalledHelper();

} // namespace qvn::testing
