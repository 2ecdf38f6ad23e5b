// gtest main of every test binary: points HOME, XDG_* and TMPDIR at a fresh
// private folder before any test runs and removes it afterwards.
#include <gtest/gtest.h>

namespace testenv {
void setupProcessEnvironment();
void cleanupProcessEnvironment();
}

int main(int argc, char** argv) {
  testenv::setupProcessEnvironment();
  ::testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  testenv::cleanupProcessEnvironment();
  return rc;
}
