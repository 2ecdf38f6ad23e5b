// Reads the volume info file of a volume root whose file holds the input:
// the disk id is looked for in hostile bytes (no declaration, unclosed and
// nested elements, invalid UTF-8, more than the 64 KiB that are read). The
// root is a scratch folder that a one-line mount table makes a volume.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/volumes.h"
#include "scan/driveEngine.h"

namespace {

const std::string& scratchDir() {
  static const std::string dir = [] {
    const char* t = std::getenv("TMPDIR");
    std::string d = std::string(t && *t ? t : "/tmp") + "/fuzz-volInfo-" + std::to_string(getpid());
    ::mkdir(d.c_str(), 0700);
    ::mkdir((d + "/root").c_str(), 0700);
    std::ofstream(d + "/mountinfo") << "60 1 8:1 / " << d << "/root rw - ext4 /dev/sda1 rw\n";
    return d;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    pf::volumeSources s;
    s.mountTable = scratchDir() + "/mountinfo";
    s.sysRoot = scratchDir() + "/sys";
    pf::setVolumeSources(&s);
    return true;
  }();
  (void)once;
  {
    std::ofstream f(scratchDir() + "/root/" + drvVolInfoName, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  strBlock path = strFromFileName(scratchDir() + "/root/Photos/2019"), id{};
  drveReadDiskId(path, &id);
  memFreeDA(&id);
  memFreeDA(&path);
  return 0;
}
