/*
 * Serves owners in rotation, one item a turn. An owner stands in turns_ exactly once while it has
 * items in waiting_, and not at all otherwise; push, pop and remove all keep this. If A pushes 1
 * and 2 and then B pushes 3, the items come out as 1, 3, 2.
 */
#include "QVNCore/Socket/FairQueue.hpp"

#include <algorithm>

namespace qvn {

void FairQueue::push(std::uint64_t owner, std::uint64_t item) {
    auto& items = waiting_[owner];
    if (items.empty()) turns_.push_back(owner);
    items.push_back(item);
    // Holds one owner per item, so an item must not be pushed again while it waits.
    ownerOf_[item] = owner;
}

std::optional<std::uint64_t> FairQueue::pop() {
    if (turns_.empty()) return std::nullopt;
    const std::uint64_t owner = turns_.front();
    turns_.pop_front();
    auto found = waiting_.find(owner);
    // Never empty here: an owner without items has no turn.
    const std::uint64_t item = found->second.front();
    found->second.pop_front();
    if (found->second.empty()) waiting_.erase(found);
    else turns_.push_back(owner);
    ownerOf_.erase(item);
    return item;
}

void FairQueue::remove(std::uint64_t item) {
    const auto owned = ownerOf_.find(item);
    if (owned == ownerOf_.end()) return;
    const std::uint64_t owner = owned->second;
    ownerOf_.erase(owned);
    auto found = waiting_.find(owner);
    std::erase(found->second, item);
    if (!found->second.empty()) return;
    waiting_.erase(found);
    std::erase(turns_, owner);
}

} // namespace qvn
