// A buffered reader over bytes given in the test: the bytes go into a file of
// the test's fresh folder, the reader is closed at the end. For the tests of
// the format readers.
#pragma once
#include <string>

#include "system/rbReader.h"
#include "testEnv.h"

struct byteReader {
  explicit byteReader(const std::string& bytes, uint32_t window = 65536) {
    path = testenv::writeFile(testenv::freshDir("bytes") + "/data.bin", bytes);
    if (pf::openFile(path.c_str(), pf::openRead, &fd) == 0 && rbOpen(&r, fd, window) != stOk && !r.handle)
      pf::closeFile(fd);
  }
  ~byteReader() {
    if (r.handle) rbClose(&r);
  }
  byteReader(const byteReader&) = delete;
  byteReader& operator=(const byteReader&) = delete;
  rbReader* operator->() { return &r; }
  rbReader* get() { return &r; }

  std::string path;
  pf::fileHandle fd = pf::noFile;
  rbReader r{};
};
