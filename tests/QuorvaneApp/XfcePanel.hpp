#pragma once
// Xfce's panel at the foot of the screen with its tray alone on it, on the
// session bus this process was started with, as an Xfce desktop has it. Its
// tray hosts StatusNotifierItems (it reads and shows the menu an item
// exports) and embeds the windows of older tray icons. The panel keeps its
// settings in xfconfd, which a test's bus does not start on demand: it is
// started first, with the panel's settings in a home folder of its own.
// Every process is started here and ended by its process group.

#include "support/ChildGroup.hpp"
#include "support/TempDir.hpp"

#include <memory>
#include <string>
#include <vector>

namespace qvn::testing {

class XfcePanel {
public:
    // Waits until the panel hosts StatusNotifierItems; see hostsItems().
    XfcePanel();

    bool hostsItems() const { return hostsItems_; }

private:
    std::vector<std::string> environment() const;

    TempDir home_;
    std::unique_ptr<ChildGroup> settings_;
    std::unique_ptr<ChildGroup> panel_;
    bool hostsItems_ = false;
};

} // namespace qvn::testing
