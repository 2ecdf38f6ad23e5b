// The peer of a connected local (AF_UNIX) socket: the user it runs as, as
// the kernel recorded it when the connection was made (SO_PEERCRED), so a
// listener can refuse every other user.
#pragma once
#include <cstdint>

namespace pf {

// The user id of the socket's peer into *uid: false when the descriptor is
// no connected local socket.
bool socketPeerUid(intptr_t fd, uint32_t* uid);

// The effective user id of this process.
uint32_t thisUserId();

}  // namespace pf
