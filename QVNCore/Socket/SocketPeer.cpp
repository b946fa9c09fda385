/*
 * Reads the peer's credentials from the kernel through SO_PEERCRED, to judge its account or to
 * name its process.
 */
#include "QVNCore/Socket/SocketPeer.hpp"

#include <sys/socket.h>
#include <unistd.h>

namespace qvn {

bool isTrustedAccount(uid_t peer, uid_t own, TrustedPeers trusted) {
    // For own account 1000, a peer of 0 passes only with ownAccountOrRoot.
    return peer == own || (trusted == TrustedPeers::ownAccountOrRoot && peer == 0);
}

PeerCheck checkPeer(int connectedFd, TrustedPeers trusted) {
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(connectedFd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) return PeerCheck::unknown;
    return isTrustedAccount(peer.uid, ::geteuid(), trusted) ? PeerCheck::trusted : PeerCheck::otherAccount;
}

std::optional<pid_t> peerProcess(int connectedFd) {
    ucred peer{};
    socklen_t length = sizeof peer;
    // The kernel reports pid 0 for a process this namespace cannot see.
    if (::getsockopt(connectedFd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.pid <= 0) return std::nullopt;
    return peer.pid;
}

} // namespace qvn
