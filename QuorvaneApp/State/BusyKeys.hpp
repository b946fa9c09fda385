#pragma once
// The keys of the guarded actions that are running. An action takes a Hold
// on its key before its first wait and returns at once when the key is
// already held; the Hold frees the key when it ends, whether the action
// returned, threw or its coroutine frame was destroyed. A Hold may outlive
// the keys it came from.
//
//   auto hold = busy.tryHold("session");
//   if (!hold) co_return;

#include "QVNCore/Async/Published.hpp"

#include <memory>
#include <optional>
#include <set>
#include <string>

namespace qvn {

class BusyKeys {
public:
    using Keys = std::set<std::string>;

    class [[nodiscard]] Hold {
    public:
        Hold(Hold&& other) noexcept;
        Hold& operator=(Hold&& other) noexcept;
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold();

    private:
        friend class BusyKeys;
        Hold(std::weak_ptr<Published<Keys>> keys, std::string key);
        void release();

        std::weak_ptr<Published<Keys>> keys_;
        std::string key_;
    };

    BusyKeys();

    // The published set the views observe; only holds change it.
    const Published<Keys>& keys() const { return *keys_; }
    bool contains(const std::string& key) const { return keys_->value().contains(key); }

    // Nothing when the key is already held.
    std::optional<Hold> tryHold(const std::string& key);

private:
    // The snapshot tool's fixtures set the keys as they stand.
    friend class PartFixtureAccess;
    std::shared_ptr<Published<Keys>> keys_;
};

} // namespace qvn
