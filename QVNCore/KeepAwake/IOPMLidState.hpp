#pragma once
// The lid as the power-management root domain reports it. Each call makes
// its own registry look-up, so any thread may ask.

#include "QVNCore/KeepAwake/LidStateReading.hpp"

namespace qvn {

struct IOPMLidState final : LidStateReading {
    std::optional<bool> isClosed() const override;
};

} // namespace qvn
