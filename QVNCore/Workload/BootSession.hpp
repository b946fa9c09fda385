#pragma once
// Which boot of the machine this is: an identifier the kernel makes anew at
// every boot (sysctl "kern.bootsessionuuid"). Start times counted from the
// boot mean something only within the boot they were read in.

#include <string>

namespace qvn {

// "" when it cannot be read.
std::string currentBootSession();

} // namespace qvn
