// Net state: the connection state from the network interfaces.
#include "platform/netState.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <cerrno>

#include "platform/sysError.h"

namespace pf {

// getifaddrs lists an interface once for each of its addresses, so entries are merged by name. An
// interface with an IPv4 and an IPv6 address gives two entries but one record.
std::vector<netInterface> netInterfaces() {
  std::vector<netInterface> out;
  struct ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) {
    setLastErrno(errno);
    return out;
  }
  for (struct ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_name) continue;
    netInterface* rec = nullptr;
    for (netInterface& r : out)
      if (r.name == a->ifa_name) rec = &r;
    if (!rec) {
      out.push_back({});
      rec = &out.back();
      rec->name = a->ifa_name;
    }
    rec->flags |= a->ifa_flags;
    rec->up = rec->flags & IFF_UP;
    rec->running = rec->flags & IFF_RUNNING;
    rec->loopback = rec->flags & IFF_LOOPBACK;
    // An entry may carry no address at all, hence the null test; link-layer addresses do not
    // count.
    if (a->ifa_addr && (a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6))
      rec->hasAddress = true;
  }
  ::freeifaddrs(list);
  return out;
}

// A failed query gives an empty list and so reads as not connected.
bool netConnected() {
  for (const netInterface& i : netInterfaces())
    if (i.up && i.running && !i.loopback && i.hasAddress) return true;
  return false;
}

}  // namespace pf
