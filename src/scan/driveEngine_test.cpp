#include "scan/driveEngine.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/conversion.h"
#include "logCapture.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/sysError.h"
#include "platform/volumes.h"
#include "prefs/prefsHooks.h"
#include "testEnv.h"

namespace {

// ---- a fake system: mount table, /sys tree and the probes -------------------------------

struct fakeSize {
  uint64_t total, free;
};

std::mutex gLock;
std::map<std::string, fakeSize> gSizes;        // by mount point
std::map<std::string, pf::volumeIds> gIds;     // by device node
std::map<std::string, int> gDiscStatus;        // by device node
std::map<std::string, int> gDriveStatus;
std::atomic<bool> gReleaseDead{false};

// statvfs stands for the volume that holds the path, as the real one does.
uint32_t fakeSizes(const char* path, uint64_t* total, uint64_t* free) {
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

bool fakeIds(const std::string& device, pf::volumeIds* out) {
  std::lock_guard<std::mutex> g(gLock);
  auto it = gIds.find(device);
  if (it == gIds.end()) return false;
  *out = it->second;
  return true;
}

int statusOf(const std::map<std::string, int>& m, const char* device) {
  std::lock_guard<std::mutex> g(gLock);
  auto it = m.find(device);
  return it == m.end() ? -1 : it->second;
}
int fakeDiscStatus(const char* device) { return statusOf(gDiscStatus, device); }
int fakeDriveStatus(const char* device) { return statusOf(gDriveStatus, device); }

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

constexpr uint64_t GB = 1000000000ull;

// The machine of most tests: an ext4 root, a vfat stick, a cifs share, an NFS
// export, a DVD and a CD mounted, an empty drive and an audio CD, a RAM disk,
// a bind and a repeated mount of the root, and pseudo file systems.
const char* kMountTable =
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

void standardMachine(fakeSystem& f) {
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

std::string root(const drvInfo& d) { return d.rootPath; }
std::u16string text(const char16_t* s) { return s; }
std::u16string text(const strBlock& s) { return std::u16string(strView(s)); }

struct ownedList {
  DA list{};
  ~ownedList() { memFreeDA(&list); }
  const drvInfo& at(uint64_t i) const { return *static_cast<const drvInfo*>(memAtDA(&list, i)); }
  uint64_t count() const { return memCountDA(&list); }
};

// A string for one call, freed at the end of the statement.
struct str {
  strBlock b;
  explicit str(std::u16string_view v) : b(strFromView(v)) {}
  ~str() { memFreeDA(&b); }
  operator const strBlock&() const { return b; }
};

// ---- the drive list --------------------------------------------------------------------

TEST(DriveList, FixtureMachineGivesDrivesInOrderWithTheirFacts) {
  fakeSystem f;
  standardMachine(f);
  ownedList l;
  bool removableScsi = false;
  drveListDrives(&l.list, true, &removableScsi, false, false);
  ASSERT_EQ(l.count(), 9u);
  EXPECT_GE(l.list.capacity, drvListCapacity);

  struct want {
    const char* root;
    uint32_t driveType;
    int mediaKind;
    uint8_t removable, noVolume;
    uint32_t fsCode;
    const char16_t* fsName;
    const char16_t* label;
    uint32_t serial;
    uint64_t total;
  } rows[] = {
      {"/media/user/MOVIE", dtCdRom, mkDvdRom, 1, 0, fsCdfs, u"CDFS", u"MOVIE_DISC", 0, 4700000000ull},
      {"/dev/sr1", dtCdRom, 0, 1, 1, 0, u"", u"", 0, 0},
      {"/dev/sr2", dtCdRom, mkCdRom, 1, 0, fsCdfs, u"CDFS", u"", 0, 699999744ull},
      {"/media/user/CD ROM", dtCdRom, mkCdRom, 1, 0, fsCdfs, u"CDFS", u"HOLIDAY", 0, 650000000ull},
      {"/", dtFixed, mkLocalDisk, 0, 0, fsExt4, u"ext4", u"", 0x5FBF8693, 500 * GB},
      {"/media/user/PHOTOS", dtRemovable, mkRemovableDisk, 1, 0, fsFat32, u"FAT32", u"PHOTOS", 0x1234ABCD, 16 * GB},
      {"/mnt/share", dtRemote, mkServerDisk, 0, 0, fsNetwork, u"cifs", u"", 0, 2000 * GB},
      {"/mnt/nfs", dtRemote, mkServerDisk, 0, 0, fsNetwork, u"nfs4", u"", 0, 4000 * GB},
      {"/mnt/ramdisk", dtRamDisk, mkRemovableDisk, 1, 0, fsOther, u"tmpfs", u"", 0, GB},
  };
  for (uint64_t i = 0; i < l.count(); ++i) {
    const drvInfo& d = l.at(i);
    const want& w = rows[i];
    SCOPED_TRACE(w.root);
    EXPECT_EQ(root(d), w.root);
    EXPECT_EQ(d.driveType, w.driveType);
    EXPECT_EQ(d.mediaKind, w.mediaKind);
    EXPECT_EQ(d.removable, w.removable);
    EXPECT_EQ(d.noVolume, w.noVolume);
    EXPECT_EQ(d.fileSystemCode, w.fsCode);
    EXPECT_EQ(text(d.fileSystemName), w.fsName);
    EXPECT_EQ(text(d.volumeName), w.label);
    EXPECT_EQ(d.volumeSerial, w.serial);
    EXPECT_EQ(d.totalBytes, w.total);
    EXPECT_LT(d.probeMs, 1000);
  }
  EXPECT_EQ(text(l.at(6).uncPath), u"//server/share");
  EXPECT_EQ(text(l.at(6).uncServer), u"server");
  EXPECT_EQ(text(l.at(6).uncShare), u"share");
  EXPECT_EQ(text(l.at(7).uncPath), u"//nas.local/export/media");
  EXPECT_EQ(text(l.at(7).uncServer), u"nas.local");
  EXPECT_EQ(text(l.at(7).uncShare), u"export");
  EXPECT_EQ(text(l.at(4).uncPath), u"");
  EXPECT_EQ(l.at(5).freeBytes, 3 * GB);

  // SCSI addresses where the fake /sys has them.
  EXPECT_EQ(l.at(0).scsiState, drvScsiValid);
  EXPECT_EQ(l.at(0).scsiAddress[0], 1);
  EXPECT_EQ(l.at(1).scsiState, drvScsiNone);
  EXPECT_EQ(l.at(5).scsiState, drvScsiValid);
  EXPECT_EQ(l.at(5).scsiAddress[0], 6);
  EXPECT_TRUE(removableScsi);
}

TEST(DriveList, ListingRulesForSubvolumesSnapsBindsAndFloppies) {
  fakeSystem f;
  f.block("8:2", "sda", "sda2", false);
  f.block("8:33", "sdc", "sdc1", false);
  f.block("7:3", "loop3", "", false);
  f.diskFile("fd0", "removable", "1\n");
  f.diskFile("sr0", "removable", "1\n");
  // btrfs has anonymous device numbers: the device comes from the source node.
  f.classLink("sda2", "sda");
  f.install(
      "40 1 0:33 /@ / rw - btrfs /dev/sda2 rw,subvol=/@\n"
      "41 40 0:33 /@home /home rw - btrfs /dev/sda2 rw,subvol=/@home\n"
      "42 40 7:3 / /snap/core/17 ro - squashfs /dev/loop3 ro\n"
      "43 40 8:33 /var/lib/docker/containers/x/hosts /etc/hosts rw - ext4 /dev/sdc1 rw\n"
      "44 40 0:70 / /media/ram rw - ramfs ramfs rw\n"
      "45 40 0:71 /sub /mnt/sub rw - tmpfs tmpfs rw\n");
  std::vector<pf::driveEntry> t = pf::listDriveEntries(true);
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[0].root, "/dev/sr0");
  EXPECT_EQ(t[0].state, pf::mediumState::empty);
  EXPECT_EQ(t[1].root, "/");
  EXPECT_EQ(t[1].device, "/dev/sda2");
  EXPECT_EQ(t[1].disk, "sda");
  EXPECT_EQ(t[1].kind, pf::driveClass::fixed);
  EXPECT_EQ(t[2].root, "/media/ram");
  EXPECT_EQ(t[2].kind, pf::driveClass::ramDisk);
  EXPECT_EQ(t.back().root, "/dev/fd0");
  EXPECT_EQ(t.back().kind, pf::driveClass::floppy);
  std::vector<std::string> roots;
  for (auto& e : t) roots.push_back(e.root);
  EXPECT_EQ(std::count(roots.begin(), roots.end(), "/media/ram"), 1);
  for (const char* gone : {"/home", "/snap/core/17", "/etc/hosts", "/mnt/sub"})
    EXPECT_EQ(std::count(roots.begin(), roots.end(), gone), 0) << gone;

  // Without floppies every other position stays the same.
  std::vector<pf::driveEntry> noFloppy = pf::listDriveEntries(false);
  ASSERT_EQ(noFloppy.size(), t.size() - 1);
  for (size_t i = 0; i < noFloppy.size(); ++i) EXPECT_EQ(noFloppy[i].root, t[i].root);

  ownedList l;
  drveListDrives(&l.list, false, nullptr, true, false);
  ASSERT_EQ(l.count(), t.size());
  const drvInfo& fd = l.at(l.count() - 1);
  EXPECT_EQ(fd.driveType, dtRemovable);
  EXPECT_EQ(fd.noVolume, 1);
}

TEST(DriveList, DeadShareTimesOutWithoutBlockingTheList) {
  fakeSystem f;
  f.volume("/mnt/ok", 10 * GB, GB);
  f.install(
      "50 1 0:80 / /mnt/dead rw - nfs deadhost:/x rw\n"
      "51 1 0:81 / /mnt/ok rw - cifs //alive/share rw\n");
  gReleaseDead = false;
  auto start = std::chrono::steady_clock::now();
  ownedList l;
  drveListDrives(&l.list, false, nullptr, false, false);
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(l.count(), 2u);
  EXPECT_EQ(l.at(0).noVolume, 1);
  EXPECT_EQ(l.at(0).probeMs, drvProbeMsMax);
  EXPECT_EQ(l.at(0).driveType, dtRemote);
  EXPECT_EQ(l.at(1).noVolume, 0);
  EXPECT_EQ(l.at(1).mediaKind, mkServerDisk);
  EXPECT_LT(took, std::chrono::milliseconds(drvNetProbeMs + 1500));

  // The same share asked again while its probe still hangs answers at once.
  start = std::chrono::steady_clock::now();
  uint32_t err = 0;
  EXPECT_EQ(drveGetFreeSpace(str(u"/mnt/dead/folder"), nullptr, nullptr, &err), stFail);
  EXPECT_EQ(err, pf::errSemTimeout);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  gReleaseDead = true;
}

// ---- drive records and their log --------------------------------------------------------

TEST(DriveRecord, PositionsTimingLinesAndPathInfo) {
  fakeSystem f;
  standardMachine(f);
  logCapture log(2);
  auto d = std::make_unique<drvInfo>();
  EXPECT_EQ(drvGdI(5, d.get(), true, true), stOk);
  EXPECT_EQ(root(*d), "/media/user/PHOTOS");
  EXPECT_EQ(d->probeMs, 0);
  EXPECT_TRUE(log.has("drvGdI: GetDriveType - /media/user/PHOTOS: 2 "));
  EXPECT_TRUE(log.has("drvGdI: GetVolumeInfo - /media/user/PHOTOS: "));
  EXPECT_TRUE(log.has("called pGetDiskFreeSpaceExW... /media/user/PHOTOS"));
  EXPECT_TRUE(log.has("drvGdI: GetVolumeSizes - /media/user/PHOTOS: "));
  EXPECT_TRUE(log.has("drvGdI: GetHardwareInfos - /media/user/PHOTOS: "));
  EXPECT_FALSE(log.has("GetUNC4Drive"));

  drvGdI(1, d.get(), false, true);
  EXPECT_TRUE(log.has("drvGdI: GetVolumeInfo failed! - /dev/sr1: "));
  EXPECT_EQ(d->scsiState, drvScsiNotAsked);
  drvGdI(6, d.get(), false, true);
  EXPECT_TRUE(log.has("drvGdI: GetUNC4Drive - //server/share"));

  // A position without a drive.
  drvGdI(99, d.get(), false, false);
  EXPECT_EQ(d->driveType, dtNoRoot);
  EXPECT_EQ(d->noVolume, 1);
  EXPECT_EQ(root(*d), "");

  // A path on a drive, a share path in Windows form, a path on a volume that is no drive.
  drveGetPathInfo(str(u"/media/user/PHOTOS/2019/a.jpg"), d.get());
  EXPECT_EQ(root(*d), "/media/user/PHOTOS");
  EXPECT_EQ(d->volumeSerial, 0x1234ABCDu);
  EXPECT_EQ(d->mediaKind, mkRemovableDisk);
  drveGetPathInfo(str(u"\\\\SERVER\\Share\\Photos"), d.get());
  EXPECT_EQ(root(*d), "");
  EXPECT_EQ(d->mediaKind, mkServerDisk);
  EXPECT_EQ(d->totalBytes, 2000 * GB);
  EXPECT_EQ(text(d->uncPath), u"//SERVER/Share/Photos");
  EXPECT_EQ(text(d->uncServer), u"SERVER");
  EXPECT_EQ(text(d->uncShare), u"Share");
  drveGetPathInfo(str(u"//nowhere/share"), d.get());
  EXPECT_EQ(d->driveType, dtNoRoot);
  EXPECT_EQ(d->noVolume, 1);
  drveGetPathInfo(str(u"/home/user/photos/x"), d.get());  // the bind mount: the root's volume
  EXPECT_EQ(root(*d), "/home/user/photos");
  EXPECT_EQ(d->driveType, dtFixed);
  EXPECT_EQ(d->volumeSerial, 0x5FBF8693u);
  drveGetPathInfo(str(u"/dev/sr2"), d.get());
  EXPECT_EQ(d->noVolume, 0);
  EXPECT_EQ(d->mediaKind, mkCdRom);
}

TEST(FreeSpace, DeviceRootsSharesAndMissingPaths) {
  fakeSystem f;
  standardMachine(f);
  uint64_t total = 1, free = 1;
  uint32_t err = 0;
  EXPECT_EQ(drveGetFreeSpace(str(u"/dev/sr1"), &total, &free, &err), stFail);
  EXPECT_EQ(err, pf::errNotReady);
  EXPECT_EQ(total, 1u);  // untouched on failure
  EXPECT_EQ(drveVolumeSizes(str(u"/dev/sr2"), &total, &free, &err, false), stFail);
  EXPECT_EQ(err, pf::errNotReady);

  EXPECT_EQ(drveGetFreeSpace(str(u"\\\\server\\share\\deep\\folder"), &total, nullptr, &err), stOk);
  EXPECT_EQ(total, 2000 * GB);
  EXPECT_EQ(drveGetFreeSpace(str(u"//server/share"), nullptr, &free, &err), stOk);
  EXPECT_EQ(free, 700 * GB);
  err = 0;
  EXPECT_EQ(drveGetFreeSpace(str(u"//other/share"), &total, &free, &err), stFail);
  EXPECT_EQ(err, pf::errBadNetPath);
  EXPECT_EQ(drveGetFreeSpace(str(u""), &total, &free, &err), stFail);
}

TEST(FreeSpace, RealFolderAgreesWithStat) {
  std::string d = testenv::freshDir("space");
  std::string out;
  if (testenv::run({"stat", "-f", "-c", "%b %S", d}, &out) != 0) GTEST_SKIP() << "no stat";
  uint64_t blocks = std::stoull(out), size = std::stoull(out.substr(out.find(' ') + 1));
  strBlock p = strFromFileName(d);
  uint64_t total = 0, free = 0;
  uint32_t err = 0;
  EXPECT_EQ(drveGetFreeSpace(p, &total, &free, &err), stOk);
  EXPECT_EQ(total, blocks * size);
  EXPECT_GT(free, 0u);
  EXPECT_LE(free, total);
  EXPECT_EQ(drveGetFreeSpace(p, nullptr, &free, nullptr), stOk);
  EXPECT_EQ(drveGetFreeSpace(p, &total, nullptr, nullptr), stOk);
  EXPECT_EQ(total, blocks * size);
  memFreeDA(&p);

  strBlock missing = strFromFileName(d + "/no/such");
  EXPECT_EQ(drveGetFreeSpace(missing, &total, &free, &err), stFail);
  EXPECT_TRUE(err == pf::errFileNotFound || err == pf::errPathNotFound) << err;
  memFreeDA(&missing);
}

// ---- path kinds and share texts --------------------------------------------------------

TEST(PathKinds, NetPathKindsAndVolumeRoots) {
  fakeSystem f;
  standardMachine(f);
  drveRegisterHooks();  // the preferences ask the catalog folder's kind through it
  struct row {
    const char16_t* path;
    statusCode kind;
  } rows[] = {
      {u"", -1},
      {u"/", stVolumeRootPath},
      {u"/media/user/PHOTOS", stVolumeRootPath},
      {u"/media/user/PHOTOS/", stVolumeRootPath},
      {u"/dev/sr1", stVolumeRootPath},
      {u"/media/user/PHOTOS/2019", 0},
      {u"/home/user/docs", 0},
      {u"/mnt/share/docs", stNetOrCdPath},
      {u"/media/user/CD ROM/x", stNetOrCdPath},
      {u"/media/user/MOVIE/x", 0},  // a DVD does not count
      {u"//server/share/x", stSharePath},
      {u"\\\\server\\share", stSharePath},
      {u"relative/path", 0},
  };
  for (const row& r : rows) {
    str p(r.path);
    EXPECT_EQ(drveIsNetPath(p), r.kind) << strToFileName(p);
    EXPECT_EQ(prefsDrive().isNetPath(p), r.kind) << strToFileName(p);
  }

  struct kindRow {
    const char16_t* path;
    bool found;
    const char16_t* root;
  } kinds[] = {
      {u"/media/user/PHOTOS/2019/a.jpg", true, u"/media/user/PHOTOS"},
      {u"/home/user/x", true, u"/"},
      {u"\\\\SERVER\\Share\\Photos\\2019", true, u"/mnt/share"},
      {u"//nas.local/export/media/film", true, u"/mnt/nfs"},
      {u"//nas.local/export/mediaX", false, u""},
      {u"//server/share01", false, u""},
      {u"//server", false, u""},
      {u"E:\\Photos", false, u""},
      {u"", false, u""},
  };
  for (const kindRow& k : kinds) {
    str p(k.path);
    strBlock r{};
    EXPECT_EQ(drvePathKind(p, &r), k.found) << strToFileName(p);
    EXPECT_EQ(text(r), k.root) << strToFileName(p);
    memFreeDA(&r);
  }

  strBlock u = drveUncOfDrive(6);
  EXPECT_EQ(text(u), u"//server/share");
  memFreeDA(&u);
  u = drveUncOfDrive(4);
  EXPECT_EQ(text(u), u"");
  memFreeDA(&u);

  uint8_t a[4];
  EXPECT_EQ(drveScsiAddress(0, a), stOk);
  EXPECT_EQ(a[0], 1);
  EXPECT_EQ(drveScsiAddress(1, a), stFail);
  EXPECT_EQ(a[0], 255);
  EXPECT_EQ(a[3], 255);
  setPrefsDriveHooks(nullptr);
}

TEST(PathKinds, ShareServerAndShareParts) {
  struct row {
    const char16_t* unc;
    const char16_t* server;
    const char16_t* share;
  } rows[] = {
      {u"\\\\server\\share\\dir", u"server", u"share"},
      {u"//server/share", u"server", u"share"},
      {u"//server/", u"server", u""},
      {u"//server", u"", u""},
      {u"\\\\server", u"", u""},
      {u"x//srv/sh/y", u"srv", u"sh"},
      {u"/server/share", u"", u""},
      {u"", u"", u""},
  };
  for (const row& r : rows) {
    str u(r.unc);
    strBlock server = drveUncServer(u), share = drveUncShare(u);
    EXPECT_EQ(text(server), r.server) << strToFileName(u);
    EXPECT_EQ(text(share), r.share) << strToFileName(u);
    memFreeDA(&server);
    memFreeDA(&share);
  }
  EXPECT_TRUE(drveUncEqual(u"\\\\SERVER\\Share\\", u"//server/share"));
  EXPECT_TRUE(drveUncEqual(u"//SERVER/ÄRGER", u"//server/ärger"));
  EXPECT_FALSE(drveUncEqual(u"//server/share2", u"//server/share"));
  EXPECT_FALSE(drveUncEqual(u"//server/share01", u"//server/share1"));
}

// ---- waiting for a medium ---------------------------------------------------------------

TEST(WaitMedia, ReturnsAtOnceWhenThereWhenADiscComesAndWhenCancelled) {
  fakeSystem f;
  standardMachine(f);
  logCapture log(2);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(drveWaitNewMedia(0, 0), stOk);  // a mounted DVD
  EXPECT_EQ(drveWaitNewMedia(5, 0), stOk);  // the stick
  EXPECT_EQ(drveWaitNewMedia(2, 0), stOk);  // the audio CD
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_EQ(log.count("completed waiting4newMedia"), 3u);

  // An audio CD put into the empty drive.
  std::thread later([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::lock_guard<std::mutex> g(gLock);
    gDiscStatus["/dev/sr1"] = pf::cdsAudio;
    gDriveStatus["/dev/sr1"] = pf::cdsDiscOk;
  });
  uHandle cancel = pf::eventCreate();
  EXPECT_EQ(drveWaitNewMedia(1, cancel), stOk);
  later.join();

  // The empty drive again, cancelled while waiting.
  {
    std::lock_guard<std::mutex> g(gLock);
    gDiscStatus["/dev/sr1"] = pf::cdsNoDisc;
    gDriveStatus["/dev/sr1"] = pf::cdsNoDisc;
  }
  std::thread stopper([cancel] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    pf::eventSet(cancel);
  });
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(drveWaitNewMedia(1, cancel), stCancelled);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200 + drvWaitPollMs));
  stopper.join();
  pf::eventClose(cancel);
}

// ---- the real machine -------------------------------------------------------------------

// A file-system image mounted through a loop device where the machine allows it.
class loopMount {
 public:
  loopMount(const std::string& image, const std::string& where) : where_(where) {
    std::string mount = pf::findProgram("mount", {"/usr/bin", "/bin"});
    if (mount.empty() || ::geteuid() != 0) return;
    pf::runResult r = pf::run({.program = mount, .args = {"-o", "loop", image, where}, .timeoutMs = 20000});
    mounted_ = r.ok();
  }
  ~loopMount() {
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  std::string where_;
  bool mounted_ = false;
};

TEST(RealDrives, LoopMountedImageIsListedWithLabelSerialAndSpace) {
  std::string d = testenv::freshDir("loop");
  std::string image = d + "/stick.img", where = d + "/PHOTOS";
  ASSERT_EQ(::truncate(testenv::writeFile(image, "").c_str(), 64 << 20), 0);
  pf::makeFolder(where.c_str());
  // vfat where the kernel has it, else ext4.
  struct kind {
    const char* tool;
    std::vector<std::string> args;
    const char16_t* fsName;
    uint32_t serial;  // 0: the first bytes of the UUID, which mkfs chooses
  } kinds[] = {{"mkfs.vfat", {"-i", "1234ABCD", "-n", "PHOTOS"}, u"FAT", 0x1234ABCD},
               {"mkfs.ext4", {"-q", "-F", "-L", "PHOTOS", "-U", "0badcafe-0000-4000-8000-000000000000"}, u"ext4", 0x0BADCAFE}};
  for (const kind& k : kinds) {
    std::string tool = pf::findProgram(k.tool, {"/usr/sbin", "/sbin"});
    if (tool.empty()) continue;
    pf::runRequest req{.program = tool, .args = k.args, .timeoutMs = 20000};
    req.args.push_back(image);
    if (!pf::run(req).ok()) continue;
    loopMount m(image, where);
    if (!m.mounted()) continue;

    ownedList l;
    drveListDrives(&l.list, false, nullptr, false, false);
    const drvInfo* found = nullptr;
    for (uint64_t i = 0; i < l.count(); ++i)
      if (root(l.at(i)) == where) found = &l.at(i);
    ASSERT_NE(found, nullptr) << k.tool;
    EXPECT_EQ(text(found->volumeName), u"PHOTOS");
    EXPECT_EQ(text(found->fileSystemName), k.fsName);
    EXPECT_EQ(found->volumeSerial, k.serial);
    EXPECT_EQ(found->noVolume, 0);
    EXPECT_EQ(found->driveType, dtFixed);  // loop devices are not removable
    std::string out;
    ASSERT_EQ(testenv::run({"stat", "-f", "-c", "%b %S", where}, &out), 0);
    EXPECT_EQ(found->totalBytes, std::stoull(out) * std::stoull(out.substr(out.find(' ') + 1)));
    return;
  }
  GTEST_SKIP() << "no loop mount on this machine";
}

}  // namespace
