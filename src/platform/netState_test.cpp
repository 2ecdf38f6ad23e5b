/*
 * Compares the interface list with the flags the kernel shows under /sys/class/net, and
 * netConnected with the same rule worked out from that list.
 */
#include "platform/netState.h"

#include <gtest/gtest.h>
#include <net/if.h>

#include <string>

#include "testEnv.h"

namespace {

TEST(NetState, InterfacesMatchTheKernelsViewAndLoopbackNeverCounts) {
  auto list = pf::netInterfaces();
  ASSERT_FALSE(list.empty());
  bool sawLoopback = false, expectConnected = false;
  for (const pf::netInterface& i : list) {
    std::string sysFlags = testenv::readFile("/sys/class/net/" + i.name + "/flags");
    if (!sysFlags.empty()) {
      unsigned kernel = static_cast<unsigned>(std::stoul(sysFlags, nullptr, 16));
      // Only these two bits are compared; the running state is left out of the comparison.
      EXPECT_EQ(i.flags & (IFF_UP | IFF_LOOPBACK), kernel & (IFF_UP | IFF_LOOPBACK)) << i.name;
    }
    sawLoopback |= i.loopback;
    expectConnected |= i.up && i.running && !i.loopback && i.hasAddress;
  }
  EXPECT_TRUE(sawLoopback);
  EXPECT_EQ(pf::netConnected(), expectConnected);
}

}  // namespace
