// The walk over the atoms of a QuickTime or MP4 file: the input is the
// file's bytes, written to a scratch file and walked through the buffered
// reader. ASan reports any read outside the window or the file, and the
// atom limits any walk that would not end.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "generator/qtPreview.h"
#include "quietLog.h"
#include "system/fileEngine.h"

namespace {

const std::string& scratchPath() {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/fuzz-movAtoms-" + std::to_string(getpid()) + ".mov";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (quietLog(), true);
  (void)quiet;
  {
    std::ofstream out(scratchPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  strBlock path = strFromFileName(scratchPath());
  fileHandle fd = pf::noFile;
  if (feOpen(path, &fd, false, 0, false) == stOk) {
    rbReader r{};
    // A small window, so that walks cross window ends often.
    if (rbOpen(&r, fd, 512) == stOk) {
      movAtomFacts f = qtWalkMovieAtoms(&r, path);
      if (f.valid && f.kind != 2001) std::abort();
      rbClose(&r);
    } else if (!r.window) {
      feClose(fd);
    } else {
      rbClose(&r);
    }
  }
  memFreeDA(&path);
  return 0;
}
