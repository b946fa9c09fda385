#pragma once
// Turns taken in rounds. Each owner with something waiting (a client
// process, or one connection when its process is not known) gets one turn a
// round, in the order the owners first asked, and each owner's items go in
// the order they came. So a client with many connections, however short or
// many its requests, waits beside a client with one rather than before it,
// and what an item holds never decides its place.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>

namespace qvn {

class FairQueue {
public:
    // `item` waits behind the items `owner` has waiting already.
    void push(std::uint64_t owner, std::uint64_t item);
    // The oldest item of the owner whose turn it is; nothing when none waits.
    std::optional<std::uint64_t> pop();
    // Takes `item` out wherever it waits, if it does.
    void remove(std::uint64_t item);

    bool empty() const { return ownerOf_.empty(); }
    std::size_t size() const { return ownerOf_.size(); }

private:
    std::map<std::uint64_t, std::deque<std::uint64_t>> waiting_;
    // Owners with items waiting, in the order of their next turns.
    std::deque<std::uint64_t> turns_;
    std::map<std::uint64_t, std::uint64_t> ownerOf_;
};

} // namespace qvn
