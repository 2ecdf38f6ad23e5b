// For the preferences tests: each test starts without an options record and
// with an empty settings store of its own (XDG_CONFIG_HOME pointed at a fresh
// folder), and leaves no record, hook or upcall behind.
#pragma once
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "core/upcalls.h"
#include "platform/settingsStore.h"
#include "prefs/options.h"
#include "prefs/prefsHooks.h"
#include "system/debug.h"
#include "system/uiServices.h"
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
    setPrefsHelperHooks(nullptr);
    setPrefsExportHooks(nullptr);
    setPrefsConfigHooks(nullptr);
    setPrefsScanHooks(nullptr);
    setPrefsVocabularyHooks(nullptr);
    setPrefsFindHooks(nullptr);
    setUiServices(nullptr);
    logSetTap(nullptr);
    pf::settingsCloseThread();
  }
  std::string storePath() const { return config_ + "/Orvisto/settings.db"; }

  std::string config_;
};

// The text of a string, which is freed.
inline std::u16string text(strBlock s) {
  std::u16string t(strView(s));
  memFreeDA(&s);
  return t;
}
inline std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// An executable script of that name in the folder, standing for a program.
inline void makeTool(const std::string& folder, const std::string& name) {
  std::string p = testenv::writeFile(folder + "/" + name, "#!/bin/sh\nexit 0\n");
  ::chmod(p.c_str(), 0755);
}

// PATH pointed at one folder while it lives.
class pathOnly {
 public:
  explicit pathOnly(const std::string& folder) : old_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    ::setenv("PATH", folder.c_str(), 1);
  }
  ~pathOnly() { ::setenv("PATH", old_.c_str(), 1); }

 private:
  std::string old_;
};
