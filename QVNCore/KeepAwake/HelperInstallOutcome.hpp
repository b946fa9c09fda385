#pragma once
// The end of one installation step: whether it worked and the text the user
// sees (and the application logs).

#include <string>

namespace qvn {

struct HelperInstallOutcome {
    bool ok = false;
    std::string message;
    bool operator==(const HelperInstallOutcome&) const = default;
};

} // namespace qvn
