#pragma once
// The core's names for the platform's home-folder rule, which the path
// mapping shares (see platform/HomeFolder.hpp).

#include "platform/HomeFolder.hpp"

namespace qvn {

using platform::homeFolder;
using platform::homeFolderOfUser;

} // namespace qvn
