#include "platform/sysInfo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

TEST(SysInfo, TickCountCountsMilliseconds) {
  uint32_t a = pf::tickCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  uint32_t d = pf::tickCount() - a;  // unsigned difference, as callers take it
  EXPECT_GE(d, 29u);
  EXPECT_LT(d, 5000u);
}

}  // namespace
