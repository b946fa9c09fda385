#pragma once
// Whether the built-in display's lid is closed.

#include <optional>

namespace qvn {

class LidStateReading {
public:
    virtual ~LidStateReading() = default;
    // True when closed, false when open, nothing when the machine cannot
    // tell (no lid).
    virtual std::optional<bool> isClosed() const = 0;
};

// A fixed answer, for where no reading is wanted.
struct FixedLidState final : LidStateReading {
    explicit FixedLidState(std::optional<bool> value) : value(value) {}
    std::optional<bool> isClosed() const override { return value; }

    std::optional<bool> value;
};

} // namespace qvn
