// For the preferences tests: each test starts without an options record and
// with an empty settings store of its own (XDG_CONFIG_HOME pointed at a fresh
// folder), and leaves no record, hook or upcall behind.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/upcalls.h"
#include "platform/settingsStore.h"
#include "prefs/options.h"
#include "prefs/prefsHooks.h"
#include "system/debug.h"
#include "testEnv.h"

class prefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    optReleaseRecord();
    config_ = testenv::freshDir("config");
    ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
  }
  void TearDown() override {
    optReleaseRecord();
    setPrefsUpcalls(nullptr);
    setPrefsDriveHooks(nullptr);
    setPrefsImagingHooks(nullptr);
    setPrefsFrameHooks(nullptr);
    logSetTap(nullptr);
    pf::settingsCloseThread();
  }
  std::string storePath() const { return config_ + "/Orvisto/settings.db"; }

  std::string config_;
};
