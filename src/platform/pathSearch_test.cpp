/*
 * Builds folders holding decoys and one real program, points PATH and the working folder at them,
 * and checks which file is found. Both settings belong to the whole process, so they are put back
 * at the end.
 */
#include "platform/pathSearch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "testEnv.h"

namespace {

TEST(PathSearch, FirstExecutableInAbsolutePathFoldersWins) {
  const std::string a = testenv::freshDir("a"), b = testenv::freshDir("b"), cwd = testenv::freshDir("cwd");
  testenv::writeFile(a + "/tool", "#!/bin/sh\n");             // not executable: skipped
  testenv::writeFile(b + "/tool", "#!/bin/sh\n");
  ::chmod((b + "/tool").c_str(), 0755);
  ::mkdir((a + "/dir").c_str(), 0755);                         // a folder is not a program
  // This executable copy would be found first if the empty or "." entries at the front of PATH
  // were searched.
  testenv::writeFile(cwd + "/tool", "#!/bin/sh\n");
  ::chmod((cwd + "/tool").c_str(), 0755);
  char* here = ::get_current_dir_name();
  const std::string oldPath = std::getenv("PATH"), oldCwd = here;
  std::free(here);
  ASSERT_EQ(::chdir(cwd.c_str()), 0);
  ::setenv("PATH", ("::.:relative:" + a + ":" + b + "/").c_str(), 1);
  // The entry for b ends in a slash, yet the result must not contain a double one.
  EXPECT_EQ(pf::findOnPath("tool"), b + "/tool");
  EXPECT_EQ(pf::findOnPath("dir"), "");
  EXPECT_EQ(pf::findOnPath("missing"), "");
  EXPECT_EQ(pf::findOnPath("../b/tool"), "");
  EXPECT_EQ(pf::findOnPath(""), "");
  ::setenv("PATH", oldPath.c_str(), 1);
  ASSERT_EQ(::chdir(oldCwd.c_str()), 0);
}

TEST(PathSearch, ProgramFileIsThisTest) {
  std::string self = pf::programFile();
  ASSERT_FALSE(self.empty());
  EXPECT_NE(self.find("test_platform_pathSearch"), std::string::npos) << self;
}

}  // namespace
