// gtest main of every test binary: points HOME, XDG_* and TMPDIR at a fresh
// private folder before any test runs and removes it afterwards. Built with
// ORV_TEST_EVENTS_LOG for the folders that have the events log, which it then
// installs as the log's writer, as the programs do at start-up.
#include <gtest/gtest.h>

#ifdef ORV_TEST_EVENTS_LOG
#include "system/debug.h"
#endif

namespace testenv {
void setupProcessEnvironment();
void cleanupProcessEnvironment();
}

int main(int argc, char** argv) {
  testenv::setupProcessEnvironment();
#ifdef ORV_TEST_EVENTS_LOG
  logInstallEventsLog();
#endif
  ::testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  testenv::cleanupProcessEnvironment();
  return rc;
}
