// A recording stand-in for the globe link's opener: the tests of places and
// items shown on the globe read the KML file that would have been opened.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "readers/image/gpsEarth.h"

namespace earthtest {

// The files handed to the opener, and what the opener answers.
inline std::vector<std::string> g_opened;
inline statusCode g_openAnswer = stOk;

inline statusCode recordOpen(const strBlock& path) {
  g_opened.push_back(strToFileName(path));
  return g_openAnswer;
}

// Registers the stand-in for the test and restores the opener after it.
class opener : public ::testing::Test {
 protected:
  void SetUp() override {
    g_opened.clear();
    g_openAnswer = stOk;
    gpsEarthHooks h{};
    h.openFile = recordOpen;
    setGpsEarthHooks(&h);
  }
  void TearDown() override { setGpsEarthHooks(nullptr); }
  // The one file opened, read.
  static std::string opened() {
    EXPECT_EQ(g_opened.size(), 1u);
    return g_opened.empty() ? std::string() : pf::readSmallFile(g_opened[0].c_str());
  }
  static bool wellFormed(const std::string& path) {
    const std::string cmd = "python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' '" + path + "'";
    return std::system(cmd.c_str()) == 0;
  }
};

}  // namespace earthtest
