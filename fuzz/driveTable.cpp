// Drives the drive table and the drive records with a hostile mount table:
// the input is the table's text. Sizes and volume ids are answered by fakes
// that echo bytes of the table back (labels, UUIDs), so that the share texts,
// serials and labels are all made from hostile bytes. Each mount point and
// source is then asked for as a path and as a share path.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "platform/volumes.h"
#include "scan/driveEngine.h"

namespace {

const std::string& scratchDir() {
  static const std::string dir = [] {
    const char* t = std::getenv("TMPDIR");
    std::string d = std::string(t && *t ? t : "/tmp") + "/fuzz-driveTable-" + std::to_string(getpid());
    ::mkdir(d.c_str(), 0700);
    return d;
  }();
  return dir;
}

uint32_t anySizes(const char* path, uint64_t* total, uint64_t* free) {
  std::string p = path;
  *total = p.size() * 1000003ull;
  *free = p.size();
  return p.size() % 7 == 0 ? 5 : 0;
}

bool echoIds(const std::string& device, pf::volumeIds* out) {
  out->label = device;
  out->uuid = device.size() > 5 ? device.substr(5) : device;
  out->type = device.size() % 2 ? "vfat" : "ntfs";
  return true;
}

int noDisc(const char*) { return pf::cdsNoDisc; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    pf::volumeSources s;
    s.mountTable = scratchDir() + "/mountinfo";
    s.sysRoot = scratchDir() + "/sys";  // empty: no device is a block device here
    s.devRoot = scratchDir() + "/dev";
    pf::setVolumeSources(&s);
    pf::volumeProbes p{anySizes, echoIds, noDisc, noDisc};
    pf::setVolumeProbes(&p);
    return true;
  }();
  (void)once;
  {
    std::ofstream f(scratchDir() + "/mountinfo", std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  DA list{};
  drveListDrives(&list, false, nullptr, true, false);
  memFreeDA(&list);
  for (const pf::mountEntry& m : pf::readMountTable()) {
    (void)pf::uncOfSource(m.fsType, m.source);
    (void)pf::windowsSerial(m.fsType, m.source);
    for (const std::string& p : {m.mountPoint, m.source, "//" + m.source, "\\\\" + m.root}) {
      strBlock s = strFromFileName(p);
      auto d = std::make_unique<drvInfo>();
      drveGetPathInfo(s, d.get());
      (void)drveIsNetPath(s);
      strBlock root{};
      drvePathKind(s, &root);
      strBlock server = drveUncServer(s), share = drveUncShare(s);
      memFreeDA(&root);
      memFreeDA(&server);
      memFreeDA(&share);
      memFreeDA(&s);
    }
  }
  return 0;
}
