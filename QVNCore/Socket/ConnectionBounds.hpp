#pragma once
// How many connections a server may hold open within the process's limit of
// open descriptors, leaving room for the process's own files.

#include <cstddef>
#include <cstdint>

namespace qvn {

struct ConnectionBounds {
    // Open connections of every kind, whatever each waits for.
    std::size_t connections = 0;
    // Of those, the ones still sending their request beyond which the
    // oldest gives way.
    std::size_t waiting = 0;

    bool operator==(const ConnectionBounds&) const = default;
};

// The descriptors `limit` leaves beyond the `ownDescriptors` the process
// holds besides the server's connections: half of them, and never the last
// few, stay for the process's own files as its work comes and goes
// (configuration saves, its helper's socket, its children's pipes), so that
// no crowd of clients can make a save fail.
// Waiting connections take at most half of the connections, and never more
// than `waitingCap`. Nothing at all: the limit is too small to serve.
ConnectionBounds connectionBounds(std::uint64_t limit, std::size_t ownDescriptors, std::size_t waitingCap);

} // namespace qvn
