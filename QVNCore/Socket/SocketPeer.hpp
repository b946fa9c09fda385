#pragma once
// Who may be at the other end of this system's sockets. The socket file's
// mode keeps other accounts out, but a loosened mode, a shared folder or a
// path in /tmp that another account bound first must not let them in: each
// side checks the peer's account itself, by this one rule.

#include <sys/types.h>

#include <optional>

namespace qvn {

// A server (qvn-helper, the control API) serves its own account only; a
// client (the app and the installer talking to the helper) also trusts a
// socket served by root.
enum class TrustedPeers { ownAccount, ownAccountOrRoot };

// The rule itself: whether `peer` may talk to a process acting as `own`.
bool isTrustedAccount(uid_t peer, uid_t own, TrustedPeers trusted);

// `unknown`: the peer's credentials could not be read; errno tells why.
enum class PeerCheck { trusted, otherAccount, unknown };

// The rule applied to the peer of a connected socket, against this process's
// effective account (the owner of the socket files it makes).
PeerCheck checkPeer(int connectedFd, TrustedPeers trusted);

// The process that connected, as this process's namespace numbers it;
// nothing when that cannot be told (a peer in another namespace, say).
std::optional<pid_t> peerProcess(int connectedFd);

} // namespace qvn
