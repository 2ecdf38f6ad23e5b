// The fake machine of the drive engine's tests: a mount table, a /sys tree
// and the volume probes (sizes, ids, disc states) of the platform layer,
// installed for the life of a fakeSystem, and the standard machine most
// tests use.
#pragma once
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "core/memoryEngine.h"
#include "core/stringEngine.h"
#include "platform/folders.h"
#include "platform/sysError.h"
#include "platform/volumes.h"
#include "scan/driveEngine.h"
#include "testEnv.h"

namespace drvtest {

// ---- a fake system: mount table, /sys tree and the probes -------------------------------

struct fakeSize {
  uint64_t total, free;
};

inline std::mutex gLock;
inline std::map<std::string, fakeSize> gSizes;        // by mount point
inline std::map<std::string, pf::volumeIds> gIds;     // by device node
inline std::map<std::string, int> gDiscStatus;        // by device node
inline std::map<std::string, int> gDriveStatus;
inline std::atomic<bool> gReleaseDead{false};
inline std::atomic<int> gProbes{0};  // sizes and ids asked for

// statvfs stands for the volume that holds the path, as the real one does.
inline uint32_t fakeSizes(const char* path, uint64_t* total, uint64_t* free) {
  ++gProbes;
  std::string mount = pf::mountPointOf(path);
  if (mount == "/mnt/dead")
    while (!gReleaseDead) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::lock_guard<std::mutex> g(gLock);
  auto it = gSizes.find(mount);
  if (it == gSizes.end()) return pf::errPathNotFound;
  *total = it->second.total;
  *free = it->second.free;
  return pf::errSuccess;
}

inline bool fakeIds(const std::string& device, pf::volumeIds* out) {
  ++gProbes;
  std::lock_guard<std::mutex> g(gLock);
  auto it = gIds.find(device);
  if (it == gIds.end()) return false;
  *out = it->second;
  return true;
}

inline int statusOf(const std::map<std::string, int>& m, const char* device) {
  std::lock_guard<std::mutex> g(gLock);
  auto it = m.find(device);
  return it == m.end() ? -1 : it->second;
}
inline int fakeDiscStatus(const char* device) { return statusOf(gDiscStatus, device); }
inline int fakeDriveStatus(const char* device) { return statusOf(gDriveStatus, device); }

class fakeSystem {
 public:
  fakeSystem() : dir_(testenv::freshDir("fake")) {}
  ~fakeSystem() {
    pf::setVolumeSources(nullptr);
    pf::setVolumeProbes(nullptr);
    std::lock_guard<std::mutex> g(gLock);
    gSizes.clear();
    gIds.clear();
    gDiscStatus.clear();
    gDriveStatus.clear();
  }
  // A block device: its /sys/dev/block link and, for a partition, its disk.
  void block(const std::string& majMin, const std::string& disk, const std::string& part, bool removable) {
    std::string sys = dir_ + "/sys";
    testenv::writeFile(sys + "/block/" + disk + "/removable", removable ? "1\n" : "0\n");
    std::string target = "../../block/" + disk;
    if (!part.empty()) {
      testenv::writeFile(sys + "/block/" + disk + "/" + part + "/partition", "1\n");
      target += "/" + part;
    }
    testenv::writeFile(sys + "/dev/block/.keep", "");
    ::symlink(target.c_str(), (sys + "/dev/block/" + majMin).c_str());
  }
  // A disk whose /sys/block entry links to its device's folder below
  // /sys/devices, as the kernel's do, with one partition; port: the
  // "removable" attribute of the device folder ("removable", "fixed"), none
  // when empty.
  void deviceDisk(const std::string& majMin, const std::string& disk, const std::string& part,
                  const std::string& devicePath, const std::string& port = {}) {
    const std::string sys = dir_ + "/sys";
    const std::string real = sys + "/devices/" + devicePath + "/block/" + disk;
    testenv::writeFile(real + "/removable", "0\n");
    testenv::writeFile(real + "/" + part + "/partition", "1\n");
    if (!port.empty()) testenv::writeFile(sys + "/devices/" + devicePath + "/removable", port + "\n");
    testenv::writeFile(sys + "/block/.keep", "");
    ::symlink(("../devices/" + devicePath + "/block/" + disk).c_str(), (sys + "/block/" + disk).c_str());
    testenv::writeFile(sys + "/dev/block/.keep", "");
    ::symlink(("../../block/" + disk + "/" + part).c_str(), (sys + "/dev/block/" + majMin).c_str());
  }
  void diskFile(const std::string& disk, const std::string& name, const std::string& text) {
    testenv::writeFile(dir_ + "/sys/block/" + disk + "/" + name, text);
  }
  // A /sys/class/block entry of a device the mount table names by its node.
  void classLink(const std::string& name, const std::string& disk) {
    testenv::writeFile(dir_ + "/sys/class/block/.keep", "");
    ::symlink(("../../block/" + disk + "/" + name).c_str(), (dir_ + "/sys/class/block/" + name).c_str());
  }
  void scsi(const std::string& disk, const std::string& address) {
    testenv::writeFile(dir_ + "/sys/class/block/" + disk + "/.keep", "");
    ::symlink(("../../../" + address).c_str(), (dir_ + "/sys/class/block/" + disk + "/device").c_str());
  }
  void volume(const std::string& mount, uint64_t total, uint64_t free) {
    std::lock_guard<std::mutex> g(gLock);
    gSizes[mount] = {total, free};
  }
  void ids(const std::string& device, const char* label, const char* uuid, const char* type, const char* version = "") {
    std::lock_guard<std::mutex> g(gLock);
    gIds[device] = {label, uuid, type, version};
  }
  void install(const std::string& mountTable) {
    testenv::writeFile(dir_ + "/mountinfo", mountTable);
    pf::volumeSources s;
    s.mountTable = dir_ + "/mountinfo";
    s.sysRoot = dir_ + "/sys";
    s.devRoot = dir_ + "/dev";
    pf::setVolumeSources(&s);
    pf::volumeProbes p{fakeSizes, fakeIds, fakeDiscStatus, fakeDriveStatus};
    pf::setVolumeProbes(&p);
  }

 private:
  std::string dir_;
};

inline constexpr uint64_t GB = 1000000000ull;

// The machine of most tests: an ext4 root, a vfat stick, a cifs share, an NFS
// export, a DVD and a CD mounted, an empty drive and an audio CD, a RAM disk,
// a bind and a repeated mount of the root, and pseudo file systems.
inline const char* kMountTable =
    "22 1 0:21 / /proc rw,nosuid - proc proc rw\n"
    "23 1 0:22 / /sys rw - sysfs sysfs rw\n"
    "24 1 0:5 / /dev rw - devtmpfs udev rw,size=8G\n"
    "25 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
    "26 25 8:17 / /media/user/PHOTOS rw,nosuid - vfat /dev/sdb1 rw,fmask=0022\n"
    "27 25 0:50 / /mnt/share rw - cifs //server/share rw,vers=3.1.1\n"
    "28 25 0:51 / /mnt/nfs rw - nfs4 nas.local:/export/media/ rw,vers=4.2\n"
    "29 25 11:0 / /media/user/MOVIE ro - iso9660 /dev/sr0 ro\n"
    "30 25 0:40 / /mnt/ramdisk rw - tmpfs tmpfs rw,size=1G\n"
    "31 25 8:1 /srv/photos /home/user/photos rw - ext4 /dev/sda1 rw\n"
    "32 24 0:27 / /dev/shm rw - tmpfs tmpfs rw\n"
    "33 25 0:60 / /run/user/1000 rw - tmpfs tmpfs rw\n"
    "34 25 8:1 / /mnt/again rw - ext4 /dev/sda1 rw\n"
    "35 25 11:3 / /media/user/CD\\040ROM ro - iso9660 /dev/sr3 ro\n"
    "36 25 0:61 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n";

inline void standardMachine(fakeSystem& f) {
  f.block("8:1", "sda", "sda1", false);
  f.block("8:17", "sdb", "sdb1", true);
  f.block("11:0", "sr0", "", true);
  f.block("11:3", "sr3", "", true);
  f.diskFile("sr1", "removable", "1\n");
  f.diskFile("sr2", "removable", "1\n");
  f.diskFile("sr2", "size", std::to_string(700000000 / 512) + "\n");
  f.diskFile("fd0", "removable", "1\n");
  f.scsi("sr0", "1:0:0:0");
  f.scsi("sdb", "6:0:0:0");
  f.volume("/", 500 * GB, 120 * GB);
  f.volume("/media/user/PHOTOS", 16 * GB, 3 * GB);
  f.volume("/mnt/share", 2000 * GB, 700 * GB);
  f.volume("/mnt/nfs", 4000 * GB, 1000 * GB);
  f.volume("/media/user/MOVIE", 4700000000ull, 0);
  f.volume("/media/user/CD ROM", 650000000ull, 0);
  f.volume("/mnt/ramdisk", GB, GB);
  f.ids("/dev/sda1", "", "5fbf8693-c96b-47c2-af16-bd13ab237967", "ext4", "1.0");
  f.ids("/dev/sdb1", "PHOTOS", "1234-ABCD", "vfat", "FAT32");
  f.ids("/dev/sr0", "MOVIE_DISC", "2019-01-02-03-04-05-00", "iso9660");
  f.ids("/dev/sr3", "HOLIDAY", "2001-07-01-00-00-00-00", "iso9660");
  {
    std::lock_guard<std::mutex> g(gLock);
    gDiscStatus = {{"/dev/sr1", pf::cdsNoDisc}, {"/dev/sr2", pf::cdsAudio}};
    gDriveStatus = {{"/dev/sr0", pf::cdsDiscOk}, {"/dev/sr1", pf::cdsNoDisc}, {"/dev/sr2", pf::cdsDiscOk},
                    {"/dev/sr3", pf::cdsDiscOk}};
  }
  f.install(kMountTable);
}

inline std::string root(const drvInfo& d) { return d.rootPath; }
inline std::u16string text(const char16_t* s) { return s; }
inline std::u16string text(const strBlock& s) { return std::u16string(strView(s)); }

struct ownedList {
  DA list{};
  ~ownedList() { memFreeDA(&list); }
  const drvInfo& at(uint64_t i) const { return *static_cast<const drvInfo*>(memAtDA(&list, i)); }
  uint64_t count() const { return memCountDA(&list); }
};

// The text of file-name bytes.
inline std::u16string nameText16(const std::string& s) {
  strBlock b = strFromFileName(s);
  std::u16string t(strView(b));
  memFreeDA(&b);
  return t;
}

// A string for one call, freed at the end of the statement.
struct str {
  strBlock b;
  explicit str(std::u16string_view v) : b(strFromView(v)) {}
  ~str() { memFreeDA(&b); }
  operator const strBlock&() const { return b; }
};

}  // namespace drvtest
