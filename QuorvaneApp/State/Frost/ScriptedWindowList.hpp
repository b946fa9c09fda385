#pragma once
// A window list set by hand, for tests and the snapshot tool: windows front-
// most first, each with whether it is on screen (a minimised window or one
// on another space is not). Asked for on-screen windows only, it leaves the
// others out. It can also read as missing, or hand back any property list.

#include "QuorvaneApp/State/Frost/WindowListReading.hpp"
#include "QVNCore/Services/FrostGeometry.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace qvn {

struct ScriptedWindow {
    pid_t ownerPID = 0;
    Rect bounds; // window-list coordinates
    std::int64_t number = 0;
    bool onScreen = true;
    std::int64_t layer = 0;
    double alpha = 1;
};

class ScriptedWindowList final : public WindowListReading {
public:
    std::optional<platform::PropertyList> copyWindowInfo(std::uint32_t options) const override;

    void setWindows(std::vector<ScriptedWindow> windows);
    // Replaces the list with `raw` (none: the list cannot be read) until
    // setWindows is called again.
    void setRaw(std::optional<platform::PropertyList> raw);
    // How many times the list was read.
    int reads() const { return reads_; }
    // What version() tells from now on (none at first).
    void setVersion(std::optional<std::uint64_t> version) { version_ = version; }
    std::optional<std::uint64_t> version() const override { return version_; }

private:
    std::vector<ScriptedWindow> windows_;
    std::optional<std::optional<platform::PropertyList>> raw_;
    mutable int reads_ = 0;
    std::optional<std::uint64_t> version_;
};

} // namespace qvn
