// Network connection state from the system's network interfaces.
#pragma once
#include <string>
#include <vector>

namespace pf {

struct netInterface {
  std::string name;
  unsigned flags = 0;      // IFF_* of the interface
  bool up = false;
  bool running = false;
  bool loopback = false;
  bool hasAddress = false;  // an IPv4 or IPv6 address is assigned
};

// One record per interface (merged over its addresses).
std::vector<netInterface> netInterfaces();

// True when an interface other than loopback is up, running and has an
// address: the machine is on a network.
bool netConnected();

}  // namespace pf
