/*
 * Checks the drive engine mostly against a made-up machine: a test fills a fakeSystem with block
 * devices, volume sizes and a mount table, calls the engine, and compares records, status codes,
 * texts and log lines. Drives are addressed by their position in the list, so the order in which
 * mounts are installed is part of what a test states. The volume-file and matching fixtures lay
 * fake mounts over real temporary folders, so files below them are truly read and written. Eject
 * probes, the opener, the session bus and the preferences are replaced in the same way. Options,
 * hook tables, PATH and the current folder belong to the whole process, so a test that changes
 * them has to put them back.
 */
#include "scan/driveEngine.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <sstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/conversion.h"
#include "database/dbCatNames.h"
#include "database/dbCodes.h"
#include "database/dbHooks.h"
#include "dbCatalogs.h"
#include "logCapture.h"
#include "platform/desktopBus.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/sysError.h"
#include "platform/removableMedia.h"
#include "platform/volumes.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/prefsHooks.h"
#include "core/upcalls.h"
#include "privateBus.h"
#include "testEnv.h"
#include "driveFixtures_test.h"

namespace {

using namespace drvtest;

// ---- the drive list --------------------------------------------------------------------

TEST(DriveList, FixtureMachineGivesDrivesInOrderWithTheirFacts) {
  fakeSystem f;
  standardMachine(f);
  ownedList l;
  bool removableScsi = false;
  // Asks for SCSI addresses but leaves floppies and timing lines out. Without the address request
  // the records would carry drvScsiNotAsked, and removableScsi could not become true.
  drveListDrives(&l.list, true, &removableScsi, false, false);
  ASSERT_EQ(l.count(), 9u);
  // Nine records still leave the capacity at ten or more, because the list is initialised with
  // room for drvListCapacity records whatever the number found.
  EXPECT_GE(l.list.capacity, drvListCapacity);

  // One expected record for each position, in list order: four optical drives, then the mounts in
  // mount-table order. The second row is an empty drive, so its volume facts are blank and
  // noVolume is 1. The third is an audio CD: its root is a device node as well, yet it counts as a
  // volume and has a size.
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
      {"/mnt/ramdisk", dtRamDisk, mkRemovableDisk, 0, 0, fsOther, u"tmpfs", u"", 0, GB},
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
    // A fake volume answers at once, so any value below a second will do. The bound mainly rules
    // out drvProbeMsMax (65,535), which marks a share that timed out.
    EXPECT_LT(d.probeMs, 1000);
  }
  EXPECT_EQ(text(l.at(6).uncPath), u"//server/share");
  EXPECT_EQ(text(l.at(6).uncServer), u"server");
  EXPECT_EQ(text(l.at(6).uncShare), u"share");
  // uncPath keeps the whole source, while server and share are only its first two parts:
  // "//nas.local/export/media" gives "nas.local" and "export", and "media" appears in neither.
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
  // The DVD drive and the stick are both removable and both have a valid address; one such drive
  // is enough to set the flag. The empty drive at position 1 has no address and adds nothing.
  EXPECT_TRUE(removableScsi);
}

// Removable is what the system says: the disk's flag, a USB or MMC bus, a
// hot-plug port; a fixed disk or a RAM disk is not, however small its volume.
TEST(DriveList, RemovableIsWhatTheSystemSays) {
  fakeSystem f;
  f.block("8:1", "sda", "sda1", false);
  // This disk and the next two differ in their device path and port. The USB path makes sdc
  // removable; sdd and sde both hang on an ATA port, and only the last argument, "fixed" or
  // "removable", decides between 0 and 1 below.
  f.deviceDisk("8:33", "sdc", "sdc1", "pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0");
  f.deviceDisk("8:49", "sdd", "sdd1", "pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0", "fixed");
  f.deviceDisk("8:65", "sde", "sde1", "pci0000:00/0000:00:1c.0/ata4/host3/target3:0:0/3:0:0:0", "removable");
  // Registered with its removable flag off like sda, yet the SD row below expects 1, so the answer
  // has to come from the kind of device and not from the flag.
  f.block("179:1", "mmcblk0", "mmcblk0p1", false);
  // The root gets 500 GB and the other mounts a mere 4,096 bytes. /mnt/small and /mnt/sandbox are
  // still expected to be not removable, which shows that size has no say.
  for (const char* m : {"/", "/media/u/USB", "/mnt/small", "/media/u/ESATA", "/media/u/SD", "/mnt/sandbox"})
    f.volume(m, std::string(m) == "/" ? 500 * GB : 4096, 0);
  // Lines in the layout of Linux's mountinfo: mount id, parent id, major:minor, root inside the
  // file system, mount point, options, then type and source after the dash. The major:minor number
  // ties a mount to a disk registered above; 0:29 belongs to none, as a tmpfs has no block device.
  f.install(
      "25 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
      "26 25 8:33 / /media/u/USB rw - vfat /dev/sdc1 rw\n"
      "27 25 8:49 / /mnt/small rw - ext4 /dev/sdd1 rw\n"
      "28 25 8:65 / /media/u/ESATA rw - ext4 /dev/sde1 rw\n"
      "29 25 179:1 / /media/u/SD rw - vfat /dev/mmcblk0p1 rw\n"
      "30 25 0:29 / /mnt/sandbox ro - tmpfs tools ro,size=4k\n");
  ownedList l;
  drveListDrives(&l.list, false, nullptr, false, false);
  ASSERT_EQ(l.count(), 6u);
  const std::pair<const char*, uint8_t> rows[] = {{"/", 0},           {"/media/u/USB", 1}, {"/mnt/small", 0},
                                                  {"/media/u/ESATA", 1}, {"/media/u/SD", 1}, {"/mnt/sandbox", 0}};
  for (uint64_t i = 0; i < l.count(); ++i) {
    EXPECT_EQ(root(l.at(i)), rows[i].first);
    EXPECT_EQ(l.at(i).removable, rows[i].second) << rows[i].first;
  }
}

TEST(DriveList, ListingRulesForSubvolumesSnapsBindsAndFloppies) {
  fakeSystem f;
  f.block("8:2", "sda", "sda2", false);
  f.block("8:33", "sdc", "sdc1", false);
  f.block("7:3", "loop3", "", false);
  f.diskFile("fd0", "removable", "1\n");
  // No mount below uses sr0, so it must be listed under its device node with an empty medium.
  // Likewise fd0 has no mount and must come last.
  f.diskFile("sr0", "removable", "1\n");
  // btrfs has anonymous device numbers: the device comes from the source node.
  f.classLink("sda2", "sda");
  // Of these six mounts only / and /media/ram may be listed. /home is a second subvolume of the
  // device already shown as /, the snap is a squashfs image on a loop device, /etc/hosts is one
  // file bound from another disk, and /mnt/sub shows only the folder /sub of its tmpfs. With sr0
  // and fd0 that makes four entries.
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
  // Leaving the floppy out must shorten the table by its last entry and move nothing else, because
  // callers keep positions as data and use them with either form of the list.
  ASSERT_EQ(noFloppy.size(), t.size() - 1);
  for (size_t i = 0; i < noFloppy.size(); ++i) EXPECT_EQ(noFloppy[i].root, t[i].root);

  ownedList l;
  // includeA is on here, so the record list must have as many entries as the platform table with
  // floppies, and the last record is fd0. It has no mounted volume, hence noVolume 1.
  drveListDrives(&l.list, false, nullptr, true, false);
  ASSERT_EQ(l.count(), t.size());
  const drvInfo& fd = l.at(l.count() - 1);
  EXPECT_EQ(fd.driveType, dtRemovable);
  EXPECT_EQ(fd.noVolume, 1);
}

TEST(DriveList, DeadShareTimesOutWithoutBlockingTheList) {
  fakeSystem f;
  // Only the live share is given sizes. The dead one is known from its mount line alone, so its
  // drive type can be told although its sizes cannot.
  f.volume("/mnt/ok", 10 * GB, GB);
  f.install(
      "50 1 0:80 / /mnt/dead rw - nfs deadhost:/x rw\n"
      "51 1 0:81 / /mnt/ok rw - cifs //alive/share rw\n");
  // While this flag is false the probe of the dead share hangs; setting it at the end lets the
  // waiting worker go. The list must therefore be made, and the share asked a second time, before
  // the flag changes.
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
  // The limit is 3,000 + 1,500 = 4,500 ms: one probe time-out plus some slack. Waiting for the
  // dead share twice would take 6,000 ms and fail here.
  EXPECT_LT(took, std::chrono::milliseconds(drvNetProbeMs + 1500));

  // The same share asked again while its probe still hangs answers at once.
  start = std::chrono::steady_clock::now();
  uint32_t err = 0;
  EXPECT_EQ(drveGetFreeSpace(str(u"/mnt/dead/folder"), nullptr, nullptr, &err), stFail);
  // The second question fails with the time-out error and within 500 ms, far less than
  // drvNetProbeMs, so it cannot have waited for a new probe of its own.
  EXPECT_EQ(err, pf::errSemTimeout);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  gReleaseDead = true;
}

// ---- drive records and their log --------------------------------------------------------

TEST(DriveRecord, PositionsTimingLinesAndPathInfo) {
  fakeSystem f;
  standardMachine(f);
  logCapture log(2);
  // Kept on the heap because a record takes more than 10 KB: 4,096 bytes of root path, 4,096 of
  // share path and 2,048 for four names of 256 two-byte characters. The same record serves each
  // call below, so anything a call failed to overwrite would show up in the checks that follow.
  auto d = std::make_unique<drvInfo>();
  EXPECT_EQ(drvGdI(5, d.get(), true, true), stOk);
  EXPECT_EQ(root(*d), "/media/user/PHOTOS");
  // Stays 0 because a single record is not timed; it is the list that fills in the milliseconds of
  // each probe.
  EXPECT_EQ(d->probeMs, 0);
  EXPECT_TRUE(log.has("drvGdI: GetDriveType - /media/user/PHOTOS: 2 "));
  EXPECT_TRUE(log.has("drvGdI: GetVolumeInfo - /media/user/PHOTOS: "));
  EXPECT_TRUE(log.has("called pGetDiskFreeSpaceExW... /media/user/PHOTOS"));
  EXPECT_TRUE(log.has("drvGdI: GetVolumeSizes - /media/user/PHOTOS: "));
  EXPECT_TRUE(log.has("drvGdI: GetHardwareInfos - /media/user/PHOTOS: "));
  EXPECT_FALSE(log.has("GetUNC4Drive"));

  drvGdI(1, d.get(), false, true);
  EXPECT_TRUE(log.has("drvGdI: GetVolumeInfo failed! - /dev/sr1: "));
  // Not asked (255) differs from none (0): the address was not requested in this call, so the
  // record may not claim that the drive lacks one.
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
  // The root is the mount point above the path and not the path itself, so a file two levels down
  // leads to the same record as the stick's root.
  EXPECT_EQ(root(*d), "/media/user/PHOTOS");
  EXPECT_EQ(d->volumeSerial, 0x1234ABCDu);
  EXPECT_EQ(d->mediaKind, mkRemovableDisk);
  drveGetPathInfo(str(u"\\\\SERVER\\Share\\Photos"), d.get());
  // A share path leaves rootPath empty although the mounted share supplied the sizes. The mount is
  // found without regard to case, but uncPath keeps the caller's spelling and the folder below the
  // share, with only the backslashes turned: "//SERVER/Share/Photos".
  EXPECT_EQ(root(*d), "");
  EXPECT_EQ(d->mediaKind, mkServerDisk);
  EXPECT_EQ(d->totalBytes, 2000 * GB);
  EXPECT_EQ(text(d->uncPath), u"//SERVER/Share/Photos");
  EXPECT_EQ(text(d->uncServer), u"SERVER");
  EXPECT_EQ(text(d->uncShare), u"Share");
  drveGetPathInfo(str(u"//nowhere/share"), d.get());
  // A share that is not mounted gets the same answer as a position without a drive. It is not
  // tried as a local path, although it begins with a slash.
  EXPECT_EQ(d->driveType, dtNoRoot);
  EXPECT_EQ(d->noVolume, 1);
  drveGetPathInfo(str(u"/home/user/photos/x"), d.get());  // the bind mount: the root's volume
  // The mount point is the bind mount's own, while drive type and serial are those of the root
  // disk that lies behind it.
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
  // Both start at 1 rather than 0, so that a failing call which cleared them would be noticed.
  uint64_t total = 1, free = 1;
  uint32_t err = 0;
  EXPECT_EQ(drveGetFreeSpace(str(u"/dev/sr1"), &total, &free, &err), stFail);
  EXPECT_EQ(err, pf::errNotReady);
  EXPECT_EQ(total, 1u);  // untouched on failure
  // The audio CD counts as a volume in the drive list, but it has no file system to ask. Its
  // device node therefore fails with the same not-ready error as the empty drive.
  EXPECT_EQ(drveVolumeSizes(str(u"/dev/sr2"), &total, &free, &err, false), stFail);
  EXPECT_EQ(err, pf::errNotReady);

  // The sizes are those of the share's mount, however deep the path below it goes. This call and
  // the next each pass null for one size, which must not keep the other from being filled.
  EXPECT_EQ(drveGetFreeSpace(str(u"\\\\server\\share\\deep\\folder"), &total, nullptr, &err), stOk);
  EXPECT_EQ(total, 2000 * GB);
  EXPECT_EQ(drveGetFreeSpace(str(u"//server/share"), nullptr, &free, &err), stOk);
  EXPECT_EQ(free, 700 * GB);
  // Cleared first, so that the network error expected next can only come from this call and is not
  // left over from the ones before.
  err = 0;
  EXPECT_EQ(drveGetFreeSpace(str(u"//other/share"), &total, &free, &err), stFail);
  EXPECT_EQ(err, pf::errBadNetPath);
  EXPECT_EQ(drveGetFreeSpace(str(u""), &total, &free, &err), stFail);
}

TEST(FreeSpace, RealFolderAgreesWithStat) {
  std::string d = testenv::freshDir("space");
  std::string out;
  if (testenv::run({"stat", "-f", "-c", "%b %S", d}, &out) != 0) GTEST_SKIP() << "no stat";
  // stat prints the block count and the block size with a space between. For "1000 4096" the first
  // number ends at the space and the second starts behind it, giving 4,096,000 bytes in total.
  uint64_t blocks = std::stoull(out), size = std::stoull(out.substr(out.find(' ') + 1));
  strBlock p = strFromFileName(d);
  uint64_t total = 0, free = 0;
  uint32_t err = 0;
  EXPECT_EQ(drveGetFreeSpace(p, &total, &free, &err), stOk);
  EXPECT_EQ(total, blocks * size);
  // Only the total is compared exactly. Free space may change between stat and this call while
  // other programs write, so it is merely held between 0 and the total.
  EXPECT_GT(free, 0u);
  EXPECT_LE(free, total);
  EXPECT_EQ(drveGetFreeSpace(p, nullptr, &free, nullptr), stOk);
  EXPECT_EQ(drveGetFreeSpace(p, &total, nullptr, nullptr), stOk);
  EXPECT_EQ(total, blocks * size);
  memFreeDA(&p);

  strBlock missing = strFromFileName(d + "/no/such");
  EXPECT_EQ(drveGetFreeSpace(missing, &total, &free, &err), stFail);
  // Two levels of the path are missing, so either error is a fair answer: the file itself was not
  // found, or the folder leading to it.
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
    // Asks again through the preferences' hook table, which must lead to the same function and
    // give the same kind for each row.
    EXPECT_EQ(prefsDrive().isNetPath(p), r.kind) << strToFileName(p);
  }

  // A share must match in whole parts: "mediaX" is not below "media", and "share01" is not
  // "share". "//server" names no share at all. The Windows drive path is not absolute here, so it
  // finds nothing either.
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
  // A failure fills all four bytes with 255, which keeps it apart from a true address such as
  // 0,0,0,0. The first and last bytes stand for the rest.
  EXPECT_EQ(a[0], 255);
  EXPECT_EQ(a[3], 255);
  // The hook table belongs to the process. Clearing it keeps later tests from reaching the drive
  // engine through the preferences without asking for it.
  setPrefsDriveHooks(nullptr);
}

TEST(PathKinds, ShareServerAndShareParts) {
  // The server lies between the first two separators in a row and the next one, wherever the pair
  // stands: "x//srv/sh/y" gives "srv" and "sh". "//server" has no closing separator and so no
  // server, while "//server/" has a server but an empty share. "/server/share" has no pair and
  // gives nothing.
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
  // Case is ignored beyond ASCII too, so Ä equals ä.
  EXPECT_TRUE(drveUncEqual(u"//SERVER/ÄRGER", u"//server/ärger"));
  EXPECT_FALSE(drveUncEqual(u"//server/share2", u"//server/share"));
  // Digits compare as text and not as numbers, so a leading zero makes a different share.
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
  // Three waits in less than 500 ms, half of one polling pause, show that each found its volume at
  // the first look.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_EQ(log.count("completed waiting4newMedia"), 3u);

  // An audio CD put into the empty drive.
  std::thread later([] {
    // The delay gives the wait time to find the drive empty at least once, so that it succeeds by
    // looking again. Both status values change under one lock, and the waiting side cannot see a
    // ready drive that still has no disc.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::lock_guard<std::mutex> g(gLock);
    gDiscStatus["/dev/sr1"] = pf::cdsAudio;
    gDriveStatus["/dev/sr1"] = pf::cdsDiscOk;
  });
  // One event serves both waits. It stays unset during the first, which therefore has to end with
  // stOk through the disc alone.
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
  // Cancelling comes after 200 ms, so ending before 1,200 ms means that the wait did not sit out a
  // further full pause once the event was set.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200 + drvWaitPollMs));
  // Joined before the event is closed, because the thread uses the handle.
  stopper.join();
  pf::eventClose(cancel);
}

// ---- the volume info file ------------------------------------------------------------

// Two temporary folders standing for volume roots: a local disk and a share.
class VolInfo : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = testenv::freshDir("vols");
    disk_ = base_ + "/disk";
    share_ = base_ + "/share";
    pf::makeFolders(disk_ + "/Photos/2019");
    pf::makeFolders(share_ + "/docs");
    // Maps the fake mounts onto the real folders: the disk as a vfat volume and the share under
    // //server/share. A path below either one must find its own mount and not the root, which
    // holds everything else.
    fake_.install("25 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                  "60 25 8:17 / " + disk_ + " rw - vfat /dev/sdb1 rw\n"
                  "61 25 0:50 / " + share_ + " rw - cifs //server/share rw\n");
    // The info file is written only while this option is on, so it is the starting state here; the
    // test of the off state changes it first.
    optSetBool(prfUseVolumeIDs, 1);
  }
  void TearDown() override { optReleaseRecord(); }
  std::string file(const std::string& root) const { return root + "/" + drvVolInfoName; }
  // Asking for an id is not a mere read: drveGetDiskId writes the info file when the volume has
  // none. A call to this helper may therefore change the folder that the test looks at next.
  static std::string id(const std::string& path) {
    str p(nameText16(path));
    strBlock i = drveGetDiskId(p);
    std::string t = strToFileName(i);
    memFreeDA(&i);
    return t;
  }

  fakeSystem fake_;
  std::string base_, disk_, share_;
};

bool guidShape(const std::string& g) {
  // A GUID in braces has 1 + 8 + 1 + 4 + 1 + 4 + 1 + 4 + 1 + 12 + 1 = 38 characters, which puts
  // the dashes at 9, 14, 19 and 24.
  if (g.size() != 38 || g.front() != '{' || g.back() != '}') return false;
  for (size_t i = 1; i < 37; ++i) {
    bool dash = i == 9 || i == 14 || i == 19 || i == 24;
    // The comparison works both ways: a missing dash at one of the four places fails, and so does
    // a dash anywhere else. The digits must be upper-case hexadecimal.
    if (dash != (g[i] == '-')) return false;
    if (!dash && !std::isdigit(static_cast<unsigned char>(g[i])) && !(g[i] >= 'A' && g[i] <= 'F')) return false;
  }
  return true;
}

TEST_F(VolInfo, WrittenOnceInTheVolumeRootAndReadAgain) {
  logCapture log(2);
  // Asked for a folder two levels down, the file still has to land in the root of the volume,
  // where other catalogs of the same volume will look for it.
  std::string a = id(disk_ + "/Photos/2019");
  ASSERT_TRUE(guidShape(a)) << a;
  std::string bytes = testenv::readFile(file(disk_));
  EXPECT_EQ(bytes, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<disk-id>" + a +
                       "</disk-id>\n<program-id>Orvisto 7.8.7.714 (64bit)</program-id>\n");
  struct stat st;
  // lstat looks at the entry itself, so the mode checked next is that of the file in the root and
  // not of something a link points to. It must be read-only for everybody.
  ASSERT_EQ(::lstat(file(disk_).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  EXPECT_TRUE(log.has("drve: created volInfo discID! " + a));

  // A second catalog of the volume: the file is read, not rewritten.
  EXPECT_EQ(id(disk_), a);
  EXPECT_EQ(id(disk_ + "/Photos"), a);
  // Still one creation line after three questions about the same volume: the later two were
  // answered from the file.
  EXPECT_EQ(log.count("drve: created volInfo discID!"), 1u);

  // A share path in Windows form lands in the root of the mounted share.
  std::string s = id("\\\\SERVER\\share\\docs");
  EXPECT_TRUE(guidShape(s));
  EXPECT_NE(s, a);
  EXPECT_TRUE(testenv::readFile(file(share_)).find(s) != std::string::npos);
}

TEST_F(VolInfo, OptionOffCreatesNothingButStillReads) {
  optSetBool(prfUseVolumeIDs, 0);
  str p(nameText16(disk_));
  strBlock out{};
  // With the option off, both the direct request and the get-or-create call must leave the folder
  // untouched. An id that is already there is still handed out.
  EXPECT_EQ(drveCreateVolInfo(p, &out), stFail);
  EXPECT_EQ(id(disk_), "");
  EXPECT_FALSE(pf::pathExists(file(disk_).c_str()));
  // Has no XML declaration and starts with a foreign element; the reader looks only for the
  // disk-id element and takes its text as it stands.
  testenv::writeFile(file(disk_), "<other>x</other><disk-id>{KEPT}</disk-id>");
  EXPECT_EQ(id(disk_ + "/Photos"), "{KEPT}");
}

TEST_F(VolInfo, OddFilesAreReadOrReplaced) {
  // Further elements in another order: read as it is, not rewritten.
  std::string odd =
      "<root>\n  <program-id>Other 1.0</program-id>\n  <disk-id>{ABC}</disk-id><disk-id>{2ND}</disk-id>\n</root>";
  testenv::writeFile(file(disk_), odd);
  // With two disk-id elements the first one counts, and an element of another name before it does
  // not disturb the search.
  EXPECT_EQ(id(disk_), "{ABC}");
  EXPECT_EQ(testenv::readFile(file(disk_)), odd);

  // An empty disk-id element, and one without its closing tag, count as missing.
  for (const char* content : {"<disk-id></disk-id>", "<disk-id>{OPEN}", "no xml at all"}) {
    ::unlink(file(disk_).c_str());
    // The old file was removed before this, since one made by the engine in the round before is
    // read-only, and an ordinary user could not open it for writing.
    testenv::writeFile(file(disk_), content);
    std::string n = id(disk_);
    EXPECT_TRUE(guidShape(n)) << content;
    // The same id a second time shows that the new one was stored in place of the unusable content
    // and not merely made up for the answer.
    EXPECT_EQ(id(disk_), n);
  }

  // A disk id beyond the first 64 KiB is not looked for.
  ::unlink(file(disk_).c_str());
  // The padding alone is 65,536 bytes, all that is read of the file, so the element starts with
  // the first byte that is never seen.
  testenv::writeFile(file(disk_), std::string(drvVolInfoReadMax, ' ') + "<disk-id>{FAR}</disk-id>");
  str p(nameText16(disk_));
  strBlock got{};
  // A file without an id is no failure: the status is 0 and the text empty. Only a path that leads
  // to no folder gives -1.
  EXPECT_EQ(drveReadDiskId(p, &got), stOk);
  EXPECT_EQ(strLength(got), 0u);
  memFreeDA(&got);
}

TEST_F(VolInfo, LinksAreReplacedAndTheirTargetsKept) {
  std::string target = base_ + "/elsewhere.txt";
  testenv::writeFile(target, "precious bytes");
  ::chmod(target.c_str(), 0644);
  ASSERT_EQ(::symlink(target.c_str(), file(disk_).c_str()), 0);
  // The link's target holds no disk id, so a new file is made. It has to take the place of the
  // link; writing through it would destroy the text of the target.
  std::string n = id(disk_);
  EXPECT_TRUE(guidShape(n));
  EXPECT_EQ(testenv::readFile(target), "precious bytes");
  struct stat st;
  ASSERT_EQ(::lstat(file(disk_).c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // The info file gets mode 0444, so a change of mode that followed the link would show here as
  // well.
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  // A FIFO of that name is never read (nor waited on), and is replaced.
  ::unlink(file(disk_).c_str());
  // Opening a FIFO for reading normally blocks until somebody writes to it. If the engine opened
  // it that way, this test would hang instead of failing.
  ASSERT_EQ(::mkfifo(file(disk_).c_str(), 0600), 0);
  str p(nameText16(disk_));
  strBlock got{};
  EXPECT_EQ(drveReadDiskId(p, &got), stOk);
  EXPECT_EQ(strLength(got), 0u);
  memFreeDA(&got);
  EXPECT_TRUE(guidShape(id(disk_)));
}

TEST_F(VolInfo, FailuresAndPathsWithoutAFolder) {
  logCapture log(2);
  // A folder of that name cannot be replaced: the failure is logged with the path.
  pf::makeFolder(file(disk_).c_str());
  EXPECT_EQ(id(disk_), "");
  EXPECT_TRUE(log.has("drve: could not create volumeInfo file! " + file(disk_) + " ; filetype: .XML"));

  // A drive path stored on Windows is no folder here, even where the current folder holds one.
  std::string cwd = pf::currentFolder();
  pf::setCurrentFolder(base_.c_str());
  // With the current folder at base_, a relative look-up of "E:" would now succeed. That turns a
  // path wrongly taken as relative into a file on the disk, which the two checks at the end would
  // find.
  pf::makeFolder((base_ + "/E:").c_str());
  for (const char16_t* path : {u"E:\\", u"E:", u"", u"//nowhere/share"}) {
    str p(path);
    strBlock got{};
    EXPECT_EQ(drveReadDiskId(p, &got), stFail) << strToFileName(p);
    EXPECT_EQ(drveCreateVolInfo(p, nullptr), stFail);
    EXPECT_FALSE(drveHasVolInfo(p));
    memFreeDA(&got);
  }
  EXPECT_FALSE(pf::pathExists((base_ + "/E:/" + drvVolInfoName).c_str()));
  EXPECT_FALSE(pf::pathExists((base_ + "/" + drvVolInfoName).c_str()));
  // The current folder belongs to the whole process, so it goes back to where the test found it.
  pf::setCurrentFolder(cwd.c_str());
}

// ---- relocating joins and finding volumes -------------------------------------------------

TEST(Relocation, JoinTriesEachShorterRestAndRewritesOnlyWhenAsked) {
  std::string d = testenv::freshDir("join");
  str base(nameText16(d));
  // The rest loses one leading folder for each failed try. With only 2019/a.jpg on disk,
  // "Photos/2019/a.jpg" misses once and hits as "2019/a.jpg"; rewrite then gives the full path,
  // and without it the shortened rest remains. For b.jpg all three joins miss and "b.jpg" is left
  // either way. An empty rest finds the base folder itself.
  struct row {
    const char* exists;  // made below d for the row, or null
    const char16_t* relative;
    bool found;
    const char* rewritten;  // the argument afterwards with rewrite ("@" stands for d) ...
    const char* kept;       // ... and without
  } rows[] = {
      {"Photos/2019/a.jpg", u"Photos/2019/a.jpg", true, "@/Photos/2019/a.jpg", "Photos/2019/a.jpg"},
      {"2019/a.jpg", u"Photos/2019/a.jpg", true, "@/2019/a.jpg", "2019/a.jpg"},
      {"a.jpg", u"/Photos/2019/a.jpg", true, "@/a.jpg", "a.jpg"},
      {nullptr, u"Photos/2019/b.jpg", false, "b.jpg", "b.jpg"},
      {nullptr, u"", true, "@/", ""},
      {"a\\b", u"x\\y/a\\b", true, "@/a\\b", "a\\b"},  // a backslash is part of a name
  };
  auto expand = [&](const char* t) { return t[0] == '@' ? d + (t + 1) : std::string(t); };
  for (const row& r : rows) {
    if (r.exists) testenv::writeFile(d + "/" + r.exists, "x");
    // Both modes run against the same files. The result must not depend on rewrite; only the text
    // left in the argument does.
    for (bool rewrite : {true, false}) {
      strBlock rel = strFromView(r.relative);
      EXPECT_EQ(drveJoinExisting(base, &rel, rewrite), r.found) << strToFileName(rel);
      EXPECT_EQ(strToFileName(rel), expand(rewrite ? r.rewritten : r.kept)) << (r.exists ? r.exists : "-");
      memFreeDA(&rel);
    }
    // Removed before the next row, since Photos/2019/a.jpg would otherwise answer the later rows
    // at their first try and no shortening would be seen.
    if (r.exists) ::unlink((d + "/" + r.exists).c_str());
  }
  // A base stored on Windows is missing without a look at the disk.
  std::string cwd = pf::currentFolder();
  pf::setCurrentFolder(d.c_str());
  // Makes a folder whose name really is "E:\" below the current folder. Only a base refused for
  // not being absolute is missing now; one resolved against the current folder would be found.
  pf::makeFolders(d + "/E:\\/Photos");
  str winBase(u"E:\\");
  strBlock rel = strFromView(u"Photos");
  EXPECT_FALSE(drveJoinExisting(winBase, &rel, true));
  memFreeDA(&rel);
  pf::setCurrentFolder(cwd.c_str());
}

TEST(Relocation, FindVolumeByLabelOrShare) {
  fakeSystem f;
  standardMachine(f);
  // A label has to match as a whole and in case, whereas a share path need only contain the name:
  // "SHARE" and "export/media" both hit that way. The empty name is contained in every text and
  // must still find nothing.
  struct row {
    const char16_t* name;
    const char* root;
  } rows[] = {
      {u"PHOTOS", "/media/user/PHOTOS"},
      {u"photos", ""},  // labels compare with case
      {u"MOVIE_DISC", "/media/user/MOVIE"},
      {u"SHARE", "/mnt/share"},
      {u"\\\\Server\\Share", "/mnt/share"},
      {u"export/media", "/mnt/nfs"},
      {u"nothing", ""},
      {u"", ""},
  };
  for (const row& r : rows) {
    str n(r.name);
    strBlock got = drveFindVolume(n);
    EXPECT_EQ(strToFileName(got), r.root) << strToFileName(n);
    memFreeDA(&got);
  }
}

// ---- volume identification ---------------------------------------------------------------

// Volumes in temporary folders: an empty disc drive, a card, a disk and its
// twin (same label, size and serial), two shares.
class VolumeMatch : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = testenv::freshDir("match");
    // These have to exist on the real disk, because preferred paths and the folders of folder
    // catalogs are tested there. The fake covers only the mount table, the sizes and the volume
    // ids.
    for (const char* v : {"stick", "disk", "twin", "share", "nas", "elsewhere"}) pf::makeFolder((base_ + "/" + v).c_str());
    pf::makeFolders(base_ + "/disk/2019");
    pf::makeFolders(base_ + "/share/Photos/2019");
    fake_.block("8:17", "sdb", "sdb1", true);
    fake_.block("8:33", "sdc", "sdc1", false);
    fake_.block("8:49", "sdd", "sdd1", false);
    fake_.diskFile("sr0", "removable", "1\n");
    fake_.volume(base_ + "/stick", 32 * GB, GB);
    fake_.volume(base_ + "/disk", 1000 * GB, GB);
    fake_.volume(base_ + "/twin", 1000 * GB, GB);
    fake_.volume(base_ + "/share", 2000 * GB, GB);
    fake_.volume(base_ + "/nas", 2000 * GB, GB);
    fake_.ids("/dev/sdb1", "CARD", "CA4D-0001", "vfat", "FAT32");
    // The two UUIDs share their first eight hex digits, from which both get the serial 0x0BADF00D,
    // and differ only at the end. Label, size and serial therefore cannot tell disk and twin
    // apart; only the list order or a disc id can.
    fake_.ids("/dev/sdc1", "DATA", "0badf00d-0000-4000-8000-000000000001", "ext4");
    fake_.ids("/dev/sdd1", "DATA", "0badf00d-0000-4000-8000-000000000002", "ext4");
    // The order of these lines sets the drive positions after the empty disc drive: stick, disk,
    // twin, share, nas. The search takes the first match, so the disk wins over its twin when
    // nothing else decides.
    fake_.install("60 1 8:17 / " + base_ + "/stick rw - vfat /dev/sdb1 rw\n" +
                  "61 1 8:33 / " + base_ + "/disk rw - ext4 /dev/sdc1 rw\n" +
                  "62 1 8:49 / " + base_ + "/twin rw - ext4 /dev/sdd1 rw\n" +
                  "63 1 0:50 / " + base_ + "/share rw - cifs //server/share rw\n" +
                  "64 1 0:51 / " + base_ + "/nas rw - cifs //nas/media rw\n");
    // Only the disk carries an id. The twin has none, so a catalog with another disc id fails on
    // the disk but cannot be ruled out on the twin.
    testenv::writeFile(base_ + "/disk/" + drvVolInfoName, "<disk-id>{11111111-1111-1111-1111-111111111111}</disk-id>");
    optSetBool(prfUseVolumeIDs, 0);
    optSetBool(prfIsOffline, 0);
  }
  void TearDown() override { optReleaseRecord(); }

  // What a catalog remembers of its volume. The optional texts default to null and are then stored
  // empty; giving start also turns the catalog into a folder catalog, whose folder must be found
  // on the volume.
  struct facts {
    int32_t kind;
    uint64_t capacity;
    uint32_t fileSystem;
    const char* label;
    uint32_t serial;
    const char* unc = nullptr;        // text 512 as stored
    const char* preferred = nullptr;  // text 513; "@" stands for the base folder
    const char* start = nullptr;      // text 13 as stored; a folder catalog when given
    const char* discId = nullptr;     // text 36
  };
  // The text with each "@" replaced by the base folder.
  std::string at(const char* t) const {
    std::string s;
    for (; *t; ++t) s += *t == '@' ? base_ : std::string(1, *t);
    return s;
  }
  uint32_t add(const facts& f, const char* name = "Test Catalog") {
    CatHeader h = dbTestHeader();
    h.mediumKind = static_cast<uint32_t>(f.kind);
    h.capacity = f.capacity;
    h.fileSystem = f.fileSystem;
    if (f.start) h.flags |= catFlagFolderCatalog;
    // Stored as the four raw bytes in memory order; on a little-endian machine 0x0BADF00D becomes
    // 0D F0 AD 0B.
    std::string serial(reinterpret_cast<const char*>(&f.serial), 4);
    // The file-system name is "NTFS" for each catalog, whatever code the header carries, which is
    // why it appears in the head of the expected log and plays no part in the match.
    return dbTestAdd(h, {{ceName, name},
                         {ceVolumeName, f.label},
                         {ceFileName, std::string(name) + ".orvisto7"},
                         {ceFileSystemName, "NTFS"},
                         {ceVolumeSerial, serial},
                         {ceStartPath, f.start ? f.start : ""},
                         {ceUncRoot, f.unc ? f.unc : ""},
                         {cePreferredPath, f.preferred ? at(f.preferred) : ""},
                         {ceDiskId, f.discId ? f.discId : ""}});
  }

  // The probe times of the match lines as "Nms", so that texts compare whatever a probe took.
  static std::string steady(std::string t) {
    // Looks for two spaces, digits and "ms" with two more spaces, and puts N for the digits:
    // "@/disk  12ms  DATA" becomes "@/disk  Nms  DATA". Other double spaces, such as those before
    // "empty.", stay as they are.
    for (size_t i = t.find("  "); i != std::string::npos; i = t.find("  ", i + 1)) {
      size_t j = i + 2;
      while (j < t.size() && std::isdigit(static_cast<unsigned char>(t[j]))) ++j;
      if (j > i + 2 && t.compare(j, 4, "ms  ") == 0) t.replace(i + 2, j - i - 2, "N");
    }
    return t;
  }

  dbTestStorage storage_;
  fakeSystem fake_;
  std::string base_;
};

TEST_F(VolumeMatch, ScoringTable) {
  // T is the size of the disk and its twin, S that of the shares. The log divides by powers of
  // 1,024, so 1,000 GB of 10^9 bytes reads 931.3 GB and 2,000 GB reads 1.8 TB.
  constexpr uint64_t T = 1000 * GB, S = 2000 * GB;
  const char* id1 = "{11111111-1111-1111-1111-111111111111}";
  const char* id2 = "{22222222-2222-2222-2222-222222222222}";
  enum offMode { online, offSetting, offOverride };
  // The expected scores show the points: kind, size, label and serial give one each, a share path
  // three, seven in all. File system, folder and disc id add nothing when they agree, but a
  // missing folder or another disc id brings the score to 0. A local drive matches from 3 points.
  // A share needs 5: label, kind and size alone make 3 and fail, and with the share path they make
  // 6.
  struct row {
    const char* what;
    facts f;
    bool volumeIds;
    offMode offline;
    const char* root;  // "@/disk", or "" for none
    std::vector<const char*> inLog;
  } rows[] = {
      {"the lower of two alike drives wins", {mkLocalDisk, T, fsExt4, "DATA", 0x0BADF00D}, false, online, "@/disk",
       {"@/disk  ", "(4) MATCH: volName; vt;sz;fs;sn;\r\n"}},
      {"a serial of 0 counts neither way", {mkLocalDisk, T, fsExt4, "DATA", 0}, false, online, "@/disk",
       {"(3) MATCH: volName; vt;sz;fs;\r\n"}},
      {"another serial fails, three points still match", {mkLocalDisk, T, fsExt4, "DATA", 0x12345678}, false, online,
       "@/disk", {"(3) MATCH: volName; vt;sz;fs; FAIL: sn;"}},
      {"a card through the possible kind", {mkSdCard, 32 * GB, fsFat32, "CARD", 0}, false, online, "@/stick",
       {"drvIVfCO: possible volume type match", "(3) MATCH: volName; sz;fs; FAIL: vt?;"}},
      {"a share catalog needs its share", {mkServerDisk, S, fsNtfs5, "", 0, "\\\\server\\other"}, false, online, "",
       {"no drive match found, thus asking for media.", "(3) FAIL: UNCpath; fs; MATCH: volName; vt;sz;\r\n"}},
      {"its share matches", {mkServerDisk, S, fsNtfs5, "", 0, "\\\\SERVER\\Share"}, false, online, "@/share",
       {"(6) MATCH: volName; UNCpath; vt;sz; FAIL: fs;"}},
      {"a server disk without share never matches a server disk", {mkServerDisk, S, fsNtfs5, "", 0}, false, online,
       "", {"@/share  ", "(3) FAIL: fs;"}},
      {"... but another kind reaching three", {mkServerDisk, T, fsExt4, "DATA", 0x0BADF00D}, false, online, "@/disk",
       {"(3) MATCH: volName; sz;fs;sn; FAIL: vt;"}},
      {"the share when no drive matched", {mkServerDisk, 5 * S, fsNtfs5, "X", 0, "//nas/media"}, false, online,
       "@/nas", {"no drive matched, but UNC path exists. using directly.\r\n"}},
      {"offline by the setting: no share", {mkServerDisk, 5 * S, fsNtfs5, "X", 0, "//nas/media"}, false, offSetting,
       "", {"only directly mounted volumes.\n"}},
      {"offline by the override", {mkServerDisk, 5 * S, fsNtfs5, "X", 0, "//nas/media"}, false, offOverride, "",
       {"only directly mounted volumes.\n"}},
      {"an existing preferred path", {mkLocalDisk, 1, fsExt4, "NONE", 0, nullptr, "@/elsewhere"}, false, online,
       "@/elsewhere", {"found valid preferred path @/elsewhere, using it for access to volume."}},
      {"offline passes the preferred path over", {mkLocalDisk, T, fsExt4, "DATA", 0, nullptr, "@/elsewhere"}, false,
       offOverride, "@/disk", {"Prf: @/elsewhere\n"}},
      {"a folder that moved up one level", {mkLocalDisk, T, fsExt4, "DATA", 0, nullptr, nullptr, "Photos:2019:"}, false,
       online, "@/disk", {"FSP: Photos:2019:\r\n", "MATCH: volName; fPath; vt;sz;fs;\r\n"}},
      {"a folder that is gone", {mkLocalDisk, T, fsExt4, "DATA", 0, nullptr, nullptr, "Gone:Away:"}, false, online, "",
       {"(0) FAIL: fPath; MATCH: volName; vt;sz;fs;\r\n"}},
      {"another disc id scores 0", {mkLocalDisk, T, fsExt4, "DATA", 0, nullptr, nullptr, nullptr, id2}, true, online,
       "@/twin", {"discID on otherwise plausible Volume @/disk did not match.", "@/twin  Nms  DATA : Local Disk, ext4 (\"ext4\"), 931.3 GB (3) MATCH: volID; volName; vt;sz;fs;\r\n"}},
      {"the same disc id", {mkLocalDisk, T, fsExt4, "DATA", 0, nullptr, nullptr, nullptr, id1}, true, online, "@/disk",
       {"@/disk  Nms  DATA : Local Disk, ext4 (\"ext4\"), 931.3 GB (3) MATCH: volID; volName; vt;sz;fs;\r\n"}},
      {"disc ids only with the option", {mkLocalDisk, T, fsExt4, "DATA", 0, nullptr, nullptr, nullptr, id2}, false,
       online, "@/disk", {"(3) MATCH: volName; vt;sz;fs;\r\n"}},
      {"the preferred path with another disc id", {mkLocalDisk, T, fsExt4, "DATA", 0, nullptr, "@/disk", nullptr, id2},
       true, online, "@/twin", {"Prf: @/disk ; exists, but has volumeIDs mismatch!\n"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    logCapture log(2);
    optSetBool(prfUseVolumeIDs, r.volumeIds);
    optSetBool(prfIsOffline, r.offline == offSetting);
    uint32_t id = add(r.f);
    // Passed only in the override rows; the others hand over null, which leaves the decision to
    // the option set above.
    uint8_t offline = 1;
    strBlock root{}, text{};
    gProbes = 0;
    int32_t found = drvIVfCO(id, &root, &text, r.offline == offOverride ? &offline : nullptr, false);
    EXPECT_EQ(found, r.root[0] ? 1 : 0);
    EXPECT_EQ(strToFileName(root), at(r.root));
    std::string t = steady(strToFileName(text));
    std::string all = t;
    for (const std::string& l : log.all()) all += "\n" + l;
    // The pieces may stand in the match text or in the events log, so both are searched as one.
    // The probe times of the match text are already replaced by N.
    for (const char* piece : r.inLog) EXPECT_NE(all.find(at(piece)), std::string::npos) << at(piece) << "\nin:\n" << t;
    // A valid preferred path must end the search before any volume is asked for its sizes, so that
    // a slow or dead drive cannot delay it.
    if (std::string(r.what) == "an existing preferred path") { EXPECT_EQ(gProbes, 0); }
    EXPECT_TRUE(log.has("volume match result for Catalog")) << t;
    memFreeDA(&root);
    memFreeDA(&text);
  }
}

// A catalog of a share made on Windows: its share text, its folder in either
// stored form, and a preferred drive path that means nothing here.
TEST_F(VolumeMatch, WindowsCatalogOfAShareAndItsGoldenLog) {
  std::string cwd = pf::currentFolder();
  pf::setCurrentFolder(base_.c_str());
  // Gives the stored preferred path "E:\" something to hit if it were resolved against the current
  // folder. The match must still come from the share.
  testenv::writeFile(base_ + "/E:\\", "not a drive");
  // The catalog's folder may be stored with colons or with backslashes. Both have to lead to
  // Photos/2019 on the share.
  for (const char* start : {"Photos:2019:", "Photos\\2019\\"}) {
    SCOPED_TRACE(start);
    facts f{mkServerDisk, 2000 * GB, fsNtfs5, "Share", 0, "\\\\SERVER\\Share", "E:\\", start};
    uint32_t id = add(f, "Windows Share");
    for (bool detail : {false, true}) {
      strBlock root{}, text{};
      EXPECT_EQ(drvIVfCO(id, &root, &text, nullptr, detail), 1);
      EXPECT_EQ(strToFileName(root), base_ + "/share");
      // The score is 3 for the share path plus 1 each for kind and size, which just reaches the 5
      // a share needs. The label fails because the mounted share has none, and the file system
      // because NTFS is compared with cifs.
      std::string matched = at("@/share  Nms  //server/share : Server Disk, Network (\"cifs\"), 1.8 TB (5) MATCH: "
                               "UNCpath; fPath; vt;sz; FAIL: volName; fs;\r\n");
      std::string want = "volume match result for Catalog " + std::to_string(id) + "\n" +
                         "Windows Share ; Share ; Windows Share.orvisto7\n" +
                         "1.8 TB ; Server Disk ; NTFS5 (Windows 2000) (\"NTFS\")\n" +
                         "Prf: E:\\\n" + "FSP: " + start + "\r\n" + "UNC: \\\\SERVER\\Share\r\n" + matched;
      // Detail inserts the lines of the whole list between the match line and the closing line;
      // the rest of the text stays the same in both rounds.
      if (detail)
        want += at("/dev/sr0  Nms   : Local Disk, HFS, 0 bytes (0)  empty.\r\n"
                   "@/stick  Nms  CARD : Removable Disk, FAT32 (\"FAT32\"), 29.8 GB (0) FAIL: volName; UNCpath; vt;sz;fs;\r\n"
                   "@/disk  Nms  DATA : Local Disk, ext4 (\"ext4\"), 931.3 GB (0) FAIL: volName; UNCpath; vt;sz;fs;\r\n"
                   "@/twin  Nms  DATA : Local Disk, ext4 (\"ext4\"), 931.3 GB (0) FAIL: volName; UNCpath; vt;sz;fs;\r\n"
                   // the matched drive once more, in the form of the list
                   "@/share  Nms  //server/share : Server Disk, Network (\"cifs\"), 1.8 TB (5) FAIL: volName; fs; "
                   "MATCH: UNCpath; fPath; vt;sz;\r\n"
                   // not tested: the scan ended at the first match
                   "@/nas  Nms  //nas/media : Server Disk, Network (\"cifs\"), 1.8 TB (0) FAIL: \r\n");
      want += at("drive @/share found, and used for access to catalogs' data.");
      std::string got = steady(strToFileName(text));
      // Line by line, so that a difference shows where it is.
      std::istringstream w(want), g(got);
      std::string wl, gl;
      int n = 0;
      while (std::getline(w, wl)) {
        ASSERT_TRUE(std::getline(g, gl)) << "line " << n << " missing: " << wl;
        EXPECT_EQ(gl, wl) << "line " << n;
        ++n;
      }
      // Nothing may follow the last expected line, or additions to the log would pass unnoticed.
      EXPECT_FALSE(std::getline(g, gl)) << "extra: " << gl;
      memFreeDA(&root);
      memFreeDA(&text);
    }
  }
  pf::setCurrentFolder(cwd.c_str());
}

TEST_F(VolumeMatch, StartPathFormsAndStoredShareText) {
  // Each slash turns into a colon and one more colon closes the text; the way back drops it again,
  // so the round trip gives the same path.
  strBlock stored = dbStartPathToStored(u"Photos/2019");
  EXPECT_EQ(strToFileName(stored), "Photos:2019:");
  strBlock back = dbStartPathFromStored(strView(stored));
  EXPECT_EQ(strToFileName(back), "Photos/2019");
  memFreeDA(&stored);
  memFreeDA(&back);
  strBlock unc = drveUncToStored(u"//server/share");
  EXPECT_EQ(strToFileName(unc), "\\\\server\\share");
  EXPECT_TRUE(drveUncEqual(strView(unc), u"//SERVER/share/"));
  memFreeDA(&unc);

  // The database asks the drive engine whether a catalog is online through its hook.
  drveRegisterHooks();
  uint32_t id = add({mkLocalDisk, 1000 * GB, fsExt4, "DATA", 0x0BADF00D});
  strBlock path{};
  // Goes through the hook table instead of calling the engine directly, and so proves that the
  // registration fills the entry the database uses.
  EXPECT_EQ(dbDrive().catalogPath(id, &path), 1);
  EXPECT_EQ(strToFileName(path), base_ + "/disk");
  memFreeDA(&path);
  dbSetDriveHooks(nullptr);
  setPrefsDriveHooks(nullptr);
}

// ---- the real machine -------------------------------------------------------------------

// A file-system image mounted through a loop device where the machine allows it.
class loopMount {
 public:
  loopMount(const std::string& image, const std::string& where) : where_(where) {
    std::string mount = pf::findProgram("mount", {"/usr/bin", "/bin"});
    // Loop mounts need root rights. Without them, or without a mount tool, the object simply stays
    // unmounted, and the caller has to ask mounted().
    if (mount.empty() || ::geteuid() != 0) return;
    pf::runResult r = pf::run({.program = mount, .args = {"-o", "loop", image, where}, .timeoutMs = 20000});
    mounted_ = r.ok();
  }
  ~loopMount() {
    // A lazy unmount takes the mount point away at once even when something still holds a file
    // open there, so the temporary folder does not stay occupied.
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
  // 64 << 20 is 67,108,864 bytes. Enlarging an empty file this way leaves it sparse, so the image
  // takes up hardly any disk space until mkfs writes to it.
  ASSERT_EQ(::truncate(testenv::writeFile(image, "").c_str(), 64 << 20), 0);
  pf::makeFolder(where.c_str());
  // vfat where the kernel has it, else ext4.
  struct kind {
    const char* tool;
    std::vector<std::string> args;
    const char16_t* fsName;
    uint32_t serial;  // 0: the first bytes of the UUID, which mkfs chooses
  } kinds[] = {
      {"mkfs.vfat", {"-i", "1234ABCD", "-n", "PHOTOS"}, u"FAT", 0x1234ABCD},
      {"mkfs.ext4", {"-q", "-F", "-L", "PHOTOS", "-U", "0badcafe-0000-4000-8000-000000000000"}, u"ext4", 0x0BADCAFE}};
  // A missing tool, a failed mkfs or a refused mount each moves on to the next file system. The
  // first that mounts is checked and ends the test; the skip below is reached only when neither
  // worked.
  for (const kind& k : kinds) {
    std::string tool = pf::findProgram(k.tool, {"/usr/sbin", "/sbin"});
    if (tool.empty()) continue;
    pf::runRequest req{.program = tool, .args = k.args, .timeoutMs = 20000};
    req.args.push_back(image);
    if (!pf::run(req).ok()) continue;
    // Lives for one round, so the image is unmounted on every way out of it, a failed ASSERT
    // included.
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


// ---- eject and load --------------------------------------------------------------------

std::vector<std::string>* g_mediaCalls = nullptr;
// The answer the fake gives to the next unmount. A row changes it to play a missing udisks or a
// volume in use.
pf::busStatus g_unmount = pf::busStatus::ok;

// Replaces the probes for device nodes and udisks by ones that write down what they were asked.
// The lambdas capture nothing and reach the object through g_mediaCalls, so only one fakeMedia may
// be alive at a time.
class fakeMedia {
 public:
  fakeMedia() {
    g_mediaCalls = &calls;
    g_unmount = pf::busStatus::ok;
    pf::removableProbes p{};
    p.openNode = [](const char* node) {
      g_mediaCalls->push_back(std::string("open ") + node);
      // An invented descriptor, which works because the other probes ignore the number they get
      // and no real device is touched.
      return 7;
    };
    p.closeNode = [](int) {};
    p.lockDoor = [](int, bool) { return 0; };
    p.ejectTray = [](int) {
      g_mediaCalls->push_back("eject");
      return 0;
    };
    p.closeTray = [](int) {
      g_mediaCalls->push_back("close tray");
      return 0;
    };
    p.unmount = [](const std::string& d) {
      g_mediaCalls->push_back("unmount " + d);
      return pf::busAnswer{g_unmount, "org.freedesktop.DBus.Error.ServiceUnknown: no udisks"};
    };
    p.ejectDrive = [](const std::string& d) {
      g_mediaCalls->push_back("eject drive " + d);
      return pf::busAnswer{pf::busStatus::ok, {}};
    };
    pf::setRemovableProbes(&p);
  }
  ~fakeMedia() {
    // The probes go first: one of them called after the pointer is cleared would write through
    // null.
    pf::setRemovableProbes(nullptr);
    g_mediaCalls = nullptr;
  }
  std::vector<std::string> calls;
};

// The standard machine: 0 a mounted DVD (sr0), 1 an empty drive, 2 an audio
// CD, 3 a mounted CD, 4 the root disk, 5 the stick, 6 and 7 shares, 8 a RAM disk.
TEST(DriveEject, ByPositionOfTheDriveListWithALineForEachRefusal) {
  fakeSystem f;
  standardMachine(f);
  // The call lists fix the order as well as the calls. A mounted disc is unmounted before its node
  // is opened for the eject, and when unmounting fails nothing further is tried. The stick is
  // ejected through udisks and not through a tray. Refused drives must leave the list empty.
  struct row {
    const char* what;
    uint8_t drive;
    bool load;
    pf::busStatus unmount;
    statusCode st;
    std::vector<std::string> calls;
    const char* line;
  } rows[] = {
      {"empty drive", 1, false, pf::busStatus::ok, stOk, {"open /dev/sr1", "eject"}, nullptr},
      {"audio CD", 2, false, pf::busStatus::ok, stOk, {"open /dev/sr2", "eject"}, nullptr},
      {"mounted DVD", 0, false, pf::busStatus::ok, stOk, {"unmount /dev/sr0", "open /dev/sr0", "eject"}, nullptr},
      {"mounted DVD, no udisks", 0, false, pf::busStatus::absent, stFail, {"unmount /dev/sr0"},
       "drveEject drive 0: udisks is not running"},
      {"stick", 5, false, pf::busStatus::ok, stOk, {"unmount /dev/sdb1", "eject drive /dev/sdb1"}, nullptr},
      {"stick in use", 5, false, pf::busStatus::busy, stFail, {"unmount /dev/sdb1"}, "drveEject drive 5: in use"},
      {"root disk", 4, false, pf::busStatus::ok, stFail, {}, "drveEject drive 4: not a removable drive"},
      {"share", 6, false, pf::busStatus::ok, stFail, {}, "drveEject drive 6: not a removable drive"},
      {"RAM disk", 8, false, pf::busStatus::ok, stFail, {}, "drveEject drive 8: not a removable drive"},
      {"no such drive", 30, false, pf::busStatus::ok, stFail, {}, "drveEject drive 30: no such drive"},
      {"load the empty drive", 1, true, pf::busStatus::ok, stOk, {"open /dev/sr1", "close tray"}, nullptr},
      {"load the stick", 5, true, pf::busStatus::ok, stFail, {}, "drveLoadMedia drive 5: not a removable drive"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    fakeMedia m;
    // Set after fakeMedia is made, because its constructor puts the answer back to ok.
    g_unmount = r.unmount;
    logCapture log(1);
    EXPECT_EQ(r.load ? drveLoadMedia(r.drive) : drveEject(r.drive), r.st);
    EXPECT_EQ(m.calls, r.calls);
    if (r.line) {
      EXPECT_TRUE(log.has(r.line));
    }
  }
}

// ---- opening and revealing ------------------------------------------------------------------

// A stand-in for xdg-open, first on PATH: it appends its argument count and
// its arguments, each ended by a NUL, to the record, and ends with the exit
// code the test sets.
class standInOpener {
 public:
  standInOpener() : dir_(testenv::freshDir("opener")) {
    record_ = dir_ + "/record";
    // printf repeats its format for each argument, so a run with the single argument "/a b" adds
    // "1", NUL, "/a b", NUL. Names with spaces or line breaks stay whole that way. The exit code
    // is read from a file at each run, which lets a test change it without rewriting the script.
    testenv::writeFile(dir_ + "/bin/xdg-open",
                       "#!/bin/sh\nprintf '%s\\0' \"$#\" \"$@\" >> \"" + record_ + "\"\nexit $(cat \"" + dir_ +
                           "/exit\")\n");
    ::chmod((dir_ + "/bin/xdg-open").c_str(), 0755);
    exitWith(0);
    const char* path = std::getenv("PATH");
    oldPath_ = path ? path : "";
    ::setenv("PATH", (dir_ + "/bin:" + oldPath_).c_str(), 1);
    shellUpcalls s{};
    s.postMessage = [](uint32_t ev, void*, int64_t value) -> uint16_t {
      if (ev == appEventBusyCursor) cursor().push_back(value);
      return 0;
    };
    setShellUpcalls(&s);
    // The vector is static and outlives the object, so entries from an earlier test have to be
    // dropped.
    cursor().clear();
  }
  ~standInOpener() {
    ::setenv("PATH", oldPath_.c_str(), 1);
    setShellUpcalls(nullptr);
  }
  void exitWith(int code) { testenv::writeFile(dir_ + "/exit", std::to_string(code)); }
  // The argument lists of each run.
  std::vector<std::vector<std::string>> runs() const {
    std::vector<std::vector<std::string>> out;
    const std::string bytes = testenv::readFile(record_);
    std::vector<std::string> fields;
    // First cuts the record at its NUL bytes, then uses each count to group the fields: "1", "/x",
    // "2", "a", "b" gives the two runs {"/x"} and {"a", "b"}.
    for (size_t at = 0; at < bytes.size();) {
      const size_t end = bytes.find('\0', at);
      fields.push_back(bytes.substr(at, end - at));
      at = end + 1;
    }
    for (size_t i = 0; i < fields.size();) {
      const size_t n = std::stoul(fields[i]);
      out.emplace_back(fields.begin() + long(i) + 1, fields.begin() + long(i + 1 + n));
      i += 1 + n;
    }
    return out;
  }
  void clear() const { testenv::writeFile(record_, ""); }
  static std::vector<int64_t>& cursor() {
    static std::vector<int64_t> v;
    return v;
  }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_, record_, oldPath_;
};

statusCode openPath(const std::string& path, bool reveal) {
  strBlock p = strFromFileName(path);
  const statusCode st = drveShellOpenPath(p, reveal);
  memFreeDA(&p);
  return st;
}

TEST(ShellOpen, ThePathIsTheOpenersOneWholeArgument) {
  standInOpener opener;
  const std::string dir = testenv::freshDir("open");
  std::string deep = dir;
  // Adds 200 bytes a round, a slash and 199 letters, until the path has at least 3,000. It ends
  // below 3,200, so that the file name still fits within Linux's limit of 4,096.
  while (deep.size() < 3000) {
    deep += "/" + std::string(199, 'd');
    pf::makeFolders(deep);
  }
  // Names that would break if the path ever became part of a command text: a quote, a command
  // substitution, a leading dash, and a space with a percent sign and a byte that is not UTF-8.
  // The last one tests sheer length.
  const std::vector<std::string> names = {dir + "/a\"b.jpg", dir + "/$(touch x).jpg", dir + "/-v.jpg",
                                          dir + "/a b\xff%.jpg", deep + "/long.jpg"};
  const std::string here = pf::currentFolder();
  // A shell that ran the "touch x" from the second name would leave the file here, where the last
  // check looks for it.
  ASSERT_EQ(pf::setCurrentFolder(dir.c_str()), pf::errSuccess);
  for (const std::string& n : names) {
    SCOPED_TRACE(n.substr(0, 80));
    testenv::writeFile(n, "x");
    opener.clear();
    standInOpener::cursor().clear();
    EXPECT_EQ(openPath(n, false), stOk);
    EXPECT_EQ(opener.runs(), std::vector<std::vector<std::string>>{{n}});
    // The busy cursor goes on before the opener runs and off after it, exactly once each.
    EXPECT_EQ(standInOpener::cursor(), (std::vector<int64_t>{1, 0}));
  }
  pf::setCurrentFolder(here.c_str());
  EXPECT_FALSE(pf::pathExists((dir + "/x").c_str()));
}

TEST(ShellOpen, MissingPathsFailingOpenersAndTheLines) {
  standInOpener opener;
  const std::string file = testenv::writeFile(testenv::freshDir("open") + "/a.jpg", "x");
  logCapture log(1);
  // A missing path runs nothing, and the cursor is not touched.
  EXPECT_EQ(openPath(file + ".gone", false), stPathNotMatched);
  EXPECT_EQ(openPath("", false), stFail);
  EXPECT_TRUE(opener.runs().empty());
  EXPECT_TRUE(standInOpener::cursor().empty());
  EXPECT_TRUE(log.has("drveShellOpenPath: no such path: "));
  // No program for the file (3), or the program failed (4).
  for (int code : {3, 4}) {
    opener.exitWith(code);
    EXPECT_EQ(openPath(file, false), stFail);
    EXPECT_TRUE(log.has("uShellOpenPath: xdg-open failed: "));
  }
  // Two failing runs still give two complete pairs: an opener that fails must not leave the busy
  // cursor on.
  EXPECT_EQ(standInOpener::cursor(), (std::vector<int64_t>{1, 0, 1, 0}));
  // Without an opener at all.
  ::setenv("PATH", opener.dir().c_str(), 1);
  EXPECT_EQ(openPath(file, false), stFail);
  EXPECT_TRUE(log.has("uShellOpenPath: xdg-open is not installed: "));
}

class ShellReveal : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests need a bus of their own, so that they neither reach nor depend on the file manager
    // or portal of the desktop they run on.
    if (!testbus::privateBus()) GTEST_SKIP() << "no dbus-daemon";
  }
};

TEST_F(ShellReveal, TheFileManagerGetsTheFilesUriElseTheFolderIsOpened) {
  standInOpener opener;
  const std::string dir = testenv::freshDir("reveal");
  const std::string file = testenv::writeFile(dir + "/a \"b\" 100% \xfe.jpg", "x");
  {
    // Lives only within this block. Once it is gone no file manager answers on the bus, and the
    // second half sees the fallback.
    testbus::fakeDesktop fake({"fm"});
    ASSERT_TRUE(fake.ok());
    EXPECT_EQ(openPath(file, true), stOk);
    const std::vector<std::string> calls = fake.calls();
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].rfind("ShowItems\t", 0), 0u);
    std::string back;
    // "ShowItems" and its tab take ten characters; the rest is the URI. Decoding it and comparing
    // bytes shows that quotes, percent sign and the odd byte all survived the encoding.
    ASSERT_TRUE(pf::pathOfFileUri(calls[0].substr(10), &back));
    EXPECT_EQ(back, file);
    EXPECT_TRUE(opener.runs().empty());
  }
  // No file manager on the bus: the folder opens.
  EXPECT_EQ(openPath(file, true), stOk);
  EXPECT_EQ(opener.runs(), std::vector<std::vector<std::string>>{{dir}});
}

TEST_F(ShellReveal, OpenWithAsksThePortalAndWithoutOneShowsNothing) {
  const std::string file = testenv::writeFile(testenv::freshDir("openwith") + "/b c.jpg", "x");
  strBlock p = strFromFileName(file);
  logCapture log(1);
  // A missing portal is answered with 0 and a log line, since the call itself did not fail; there
  // was just nobody to show the chooser.
  EXPECT_EQ(drveOpenWithDialog(p), stOk);
  EXPECT_TRUE(log.has("drveOpenWithDialog: no desktop portal to choose a program with"));
  {
    testbus::fakeDesktop fake({"portal"});
    ASSERT_TRUE(fake.ok());
    EXPECT_EQ(drveOpenWithDialog(p), stOk);
    ASSERT_EQ(fake.calls().size(), 1u);
    EXPECT_EQ(fake.calls()[0], "OpenFile\task\tread-only\t" + pf::fileUri(file).substr(7));
  }
  memFreeDA(&p);
  p = strFromFileName(file + ".gone");
  EXPECT_EQ(drveOpenWithDialog(p), stFail);
  memFreeDA(&p);
}

// ---- running programs and drop lists --------------------------------------------------------

TEST(ShellRun, ArgumentsReachTheProgramWholeAndNoShellSeesThem) {
  const std::string dir = testenv::freshDir("run");
  const std::string record = dir + "/args";
  const std::string here = pf::currentFolder();
  // Should a shell ever interpret the argument "a;touch y", the file y would appear in this
  // folder.
  ASSERT_EQ(pf::setCurrentFolder(dir.c_str()), pf::errSuccess);
  strBlock program = strFromView(u"/bin/sh");
  // Puts the temporary mark on a block made from file-name bytes. The argument blocks are not
  // freed in this test, in contrast to program, which is unmarked and freed below.
  auto temp = [](strBlock b) {
    strSetTempMark(&b);
    return b;
  };
  // For sh -c, the argument after the script is $0, so "sh" fills that place, "a;touch y" becomes
  // $1 and the record's path $2. The script writes $1 unchanged into the file.
  std::vector<strBlock> args{strFromView(u"-c", true), temp(strFromFileName("printf '%s' \"$1\" > \"$2\"")),
                             strFromView(u"sh", true), strFromView(u"a;touch y", true), temp(strFromFileName(record))};
  EXPECT_EQ(drveRunCommandLine(program, args), stOk);
  // The call does not wait for the program, so the test looks for its output up to 500 times at 10
  // ms, about five seconds at most.
  for (int i = 0; i < 500 && testenv::readFile(record).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  pf::setCurrentFolder(here.c_str());
  EXPECT_EQ(testenv::readFile(record), "a;touch y");
  EXPECT_FALSE(pf::pathExists((dir + "/y").c_str()));
  memFreeDA(&program);
  logCapture log(1);
  program = strFromView(u"no-such-program-here");
  EXPECT_EQ(drveRunCommandLine(program, {}), stFail);
  EXPECT_TRUE(log.has("drveRunCommandLine: the program could not be started: "));
  memFreeDA(&program);
}

TEST(DropFiles, UriListOfTheFileListAsPythonWritesFileUris) {
  // Python's own file URIs serve as an independent measure of which bytes must be percent-encoded
  // and how.
  if (!testenv::haveTool("python3")) GTEST_SKIP() << "no python3";
  const std::vector<std::string> paths = {"/media/disk/Photos/a b.jpg", "/tmp/caf\xc3\xa9 #1%.png",
                                          "/x/not utf-8 \xff\xfe (copy).txt"};
  std::string want;
  std::u16string list;
  for (const std::string& p : paths) {
    std::string uri;
    ASSERT_EQ(testenv::run({"python3", "-c", "import sys,pathlib;sys.stdout.write(pathlib.Path(sys.argv[1]).as_uri())", p},
                           &uri),
              0);
    want += uri + "\r\n";
    // Builds the list by hand in the form drvGtllfp gives it: a zero after each path and one more
    // at the end. The names go through the lossless conversion, so that the bytes \xff and \xfe
    // can come out again as %FF and %FE.
    list += nameText16(p) + u'\0';
  }
  list += u'\0';
  strBlock l = strFromView(list);
  EXPECT_EQ(drveMakeDropFiles(l), want);
  memFreeDA(&l);
  strBlock empty = strFromView(u"");
  EXPECT_EQ(drveMakeDropFiles(empty), "");
  memFreeDA(&empty);
}

}  // namespace
