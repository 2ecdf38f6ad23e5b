#include "prefs/prefsHooks.h"

#include <gtest/gtest.h>

#include "prefs/prefsEnv_test.h"

namespace {

using Hooks = prefsTest;

// The owners of the outside-program checks register one after another.
TEST_F(Hooks, HelperOwnersKeepEachOthersMembers) {
  prefsHelperHooks tools{};
  tools.ffmpegAvailable = [](bool) { return true; };
  setPrefsHelperHooks(&tools);
  prefsHelperHooks generator{};
  generator.generatorRunning = [] { return true; };
  setPrefsHelperHooks(&generator);
  EXPECT_TRUE(prefsHelpers().ffmpegAvailable(false));
  EXPECT_TRUE(prefsHelpers().generatorRunning());
  EXPECT_EQ(prefsHelpers().xpdfToolBits(strBlock{}, true, true), 0u) << "a default stays";
  setPrefsHelperHooks(nullptr);
  EXPECT_FALSE(prefsHelpers().generatorRunning());
}

}  // namespace
