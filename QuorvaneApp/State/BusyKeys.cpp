/*
 * Keeps a published set of held keys, where each Hold stands for one key and takes it out on
 * release. Holds refer to the set weakly, so a release after the set is gone does nothing.
 */
#include "QuorvaneApp/State/BusyKeys.hpp"

#include <utility>

namespace qvn {

BusyKeys::BusyKeys() : keys_(std::make_shared<Published<Keys>>()) {}

std::optional<BusyKeys::Hold> BusyKeys::tryHold(const std::string& key) {
    if (contains(key)) return std::nullopt;
    Keys held = keys_->value();
    held.insert(key);
    keys_->set(std::move(held));
    return Hold(keys_, key);
}

BusyKeys::Hold::Hold(std::weak_ptr<Published<Keys>> keys, std::string key)
    : keys_(std::move(keys)), key_(std::move(key)) {}

// The source loses its reference to the set, so its destructor frees nothing and the key is
// released once.
BusyKeys::Hold::Hold(Hold&& other) noexcept
    : keys_(std::exchange(other.keys_, {})), key_(std::move(other.key_)) {}

BusyKeys::Hold& BusyKeys::Hold::operator=(Hold&& other) noexcept {
    if (this != &other) {
        release();
        keys_ = std::exchange(other.keys_, {});
        key_ = std::move(other.key_);
    }
    return *this;
}

BusyKeys::Hold::~Hold() { release(); }

void BusyKeys::Hold::release() {
    // The exchange empties keys_, so a second release does nothing.
    const std::shared_ptr<Published<Keys>> keys = std::exchange(keys_, {}).lock();
    if (!keys) return;
    Keys held = keys->value();
    held.erase(key_);
    keys->set(std::move(held));
}

} // namespace qvn
