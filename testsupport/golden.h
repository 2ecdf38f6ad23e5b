// Golden texts: a test renders what it checks into one text and compares it,
// line by line, with a file kept beside the test. ORV_UPDATE_GOLDEN=1 writes
// the file anew instead (to be reviewed before it is committed). A line
// starting with '[' opens a section, which a difference names.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace testenv {

// A text as one line of a golden file: controls and the characters outside
// ASCII as escapes, so the file shows every unit.
inline std::string goldenLine(std::u16string_view v) {
  std::string out;
  for (char16_t c : v) {
    if (c >= 0x20 && c < 0x7F && c != u'\\') {
      out += static_cast<char>(c);
    } else {
      char b[12];
      std::snprintf(b, sizeof b, c < 0x100 ? "\\x%02X" : "\\u%04X", static_cast<unsigned>(c));
      out += b;
    }
  }
  return out;
}

// Compares the rendered text with the golden file at the path.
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
