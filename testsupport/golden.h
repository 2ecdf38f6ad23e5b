// Golden texts: a test renders what it checks into one text and compares it,
// line by line, with a file kept beside the test. ORV_UPDATE_GOLDEN=1 writes
// the file anew instead (to be reviewed before it is committed). A line
// starting with '[' opens a section, which a difference names.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace testenv {

inline void expectGolden(const std::string& rendered, const std::string& path) {
  if (const char* u = std::getenv("ORV_UPDATE_GOLDEN"); u && *u == '1') {
    std::ofstream(path, std::ios::binary) << rendered;
    GTEST_SKIP() << "wrote " << path;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  std::stringstream golden;
  golden << in.rdbuf();
  std::istringstream a(golden.str()), b(rendered);
  std::string la, lb, section;
  for (int line = 1;; ++line) {
    const bool ga = static_cast<bool>(std::getline(a, la)), gb = static_cast<bool>(std::getline(b, lb));
    if (!ga && !gb) break;
    if (!lb.empty() && lb[0] == '[') section = lb;
    ASSERT_EQ(la, lb) << path << ":" << line << " in " << section;
  }
}

}  // namespace testenv
