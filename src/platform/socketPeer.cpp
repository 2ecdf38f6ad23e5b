/*
 * Asks the kernel for the credentials of a socket's peer; on failure, or an answer of another
 * length, *uid stays untouched.
 */
#include "platform/socketPeer.h"

#include <sys/socket.h>
#include <unistd.h>

namespace pf {

bool socketPeerUid(intptr_t fd, uint32_t* uid) {
  if (fd < 0) return false;
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
    return false;
  if (uid) *uid = cred.uid;
  return true;
}

uint32_t thisUserId() { return ::geteuid(); }

}  // namespace pf
