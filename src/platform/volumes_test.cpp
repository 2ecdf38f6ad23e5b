/*
 * Checks how mount sources, file-system identifiers and device names turn into Windows-style share
 * paths, serials, names and sizes. Two tests walk tables of inputs and expected results, while
 * another formats real image files and compares the probe with blkid's output. The others build a
 * small device or sysfs tree in a fresh folder, or plug in a size probe that hangs on demand.
 * Those install their substitute through a setter and pass nullptr to it at the end, so the order
 * of set, check and reset matters.
 */
#include "platform/volumes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "platform/process.h"
#include "platform/sysError.h"
#include "testEnv.h"

namespace {

using namespace pf;

// Rows with an empty third column are sources that must give no share: no colon, no host before
// the colon, an unclosed bracket, a cifs source without leading slashes, or a local disk. In the
// others the user part goes and the colon becomes a slash, so "user@host:/home/u" gives
// "//host/home/u". A trailing slash is dropped from "//server/share/sub/", yet "nas:/" keeps the
// one that stands for the root.
TEST(Volumes, ShareTextOfMountSources) {
  struct row {
    const char* type;
    const char* source;
    const char* unc;
  } rows[] = {
      {"cifs", "//server/share", "//server/share"},
      {"cifs", "//server/share/sub/", "//server/share/sub"},
      {"smb3", "\\\\srv\\Media", "//srv/Media"},
      {"nfs", "nas:/export/photos", "//nas/export/photos"},
      {"nfs4", "nas:/", "//nas/"},
      {"nfs4", "[fe80::1]:/data", "//[fe80::1]/data"},
      {"fuse.sshfs", "user@host:/home/u", "//host/home/u"},
      {"fuse.sshfs", "host:docs", "//host/docs"},
      {"fuse.sshfs", "host:", "//host/"},
      {"nfs", "no-colon", ""},
      {"nfs", ":/x", ""},
      {"nfs", "[::1", ""},
      {"cifs", "server/share", ""},
      {"ext4", "/dev/sda1", ""},
  };
  for (const row& r : rows) EXPECT_EQ(uncOfSource(r.type, r.source), r.unc) << r.type << " " << r.source;
}

// The digits taken depend on the type: vfat and exfat use all eight around the dash, ntfs the last
// eight of sixteen, ext4 the first eight of its UUID. Text of the wrong length or with non-hex
// characters must give 0, and so must iso9660 and udf here.
TEST(Volumes, WindowsSerialsAndNames) {
  struct row {
    const char* type;
    const char* uuid;
    uint32_t serial;
  } rows[] = {
      {"vfat", "1234-ABCD", 0x1234ABCD},   {"exfat", "eb39-f9d8", 0xEB39F9D8},
      {"vfat", "1234-ABC", 0},             {"ntfs", "3EAE4AD3006FF893", 0x006FF893},
      {"ntfs3", "006FF893", 0x006FF893},   {"ntfs", "3EAE4AD3006FF89300", 0},
      {"ext4", "5fbf8693-c96b-47c2-af16-bd13ab237967", 0x5FBF8693},
      {"btrfs", "5fbf86", 0},              {"iso9660", "2019-01-02-03-04-05-00", 0},
      {"udf", "4d3c2b1a", 0},              {"ext4", "", 0},
      {"xfs", "not-hex!", 0},
  };
  for (const row& r : rows) EXPECT_EQ(windowsSerial(r.type, r.uuid), r.serial) << r.type << " " << r.uuid;

  EXPECT_EQ(windowsFsName("vfat", "FAT32"), "FAT32");
  EXPECT_EQ(windowsFsName("vfat", "FAT16"), "FAT");
  EXPECT_EQ(windowsFsName("vfat", "FAT12"), "FAT");
  // Without a version vfat counts as FAT32, and a type with no Windows name, such as ext4 below,
  // passes through unchanged.
  EXPECT_EQ(windowsFsName("vfat", ""), "FAT32");
  EXPECT_EQ(windowsFsName("exfat", "1.0"), "exFAT");
  EXPECT_EQ(windowsFsName("ntfs3", ""), "NTFS");
  EXPECT_EQ(windowsFsName("iso9660", ""), "CDFS");
  EXPECT_EQ(windowsFsName("udf", ""), "UDF");
  EXPECT_EQ(windowsFsName("ext4", "1.0"), "ext4");
}

// The file-system tools live in sbin, which a user's PATH may lack.
std::string sbinTool(const char* name) { return findProgram(name, {"/usr/sbin", "/sbin"}); }

// blkid's own answer for an image: its "KEY=value" lines.
std::map<std::string, std::string> blkidExport(const std::string& image) {
  std::string out;
  std::map<std::string, std::string> v;
  runResult r = run({.program = sbinTool("blkid"), .args = {"-p", "-o", "export", image}, .timeoutMs = 10000});
  // A failed run leaves the map empty, so the comparisons with the probed values then fail instead
  // of passing by accident.
  if (!r.ok()) return v;
  out = r.out;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    // Splits at the first equals sign only, so a value that contains one stays whole: "LABEL=A=B"
    // gives the value "A=B".
    size_t eq = line.find('=');
    if (eq != std::string::npos) v[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return v;
}

TEST(Volumes, ImagesProbeAsBlkidSaysAndGiveWindowsSerials) {
  if (sbinTool("blkid").empty()) GTEST_SKIP() << "blkid missing";
  std::string d = testenv::freshDir("img");
  struct image {
    const char* tool;
    std::vector<std::string> args;  // the image path follows
    const char* type;
    const char* label;
  } images[] = {
      {"mkfs.vfat", {"mkfs.vfat", "-i", "1234ABCD", "-n", "PHOTOS"}, "vfat", "PHOTOS"},
      {"mkfs.exfat", {"mkfs.exfat", "-L", "CARD"}, "exfat", "CARD"},
      {"mkntfs", {"mkntfs", "-q", "-F", "-f", "-L", "DATA"}, "ntfs", "DATA"},
      {"mkfs.ext4", {"mkfs.ext4", "-q", "-L", "HOME"}, "ext4", "HOME"},
  };
  int made = 0;
  for (const image& im : images) {
    // A missing tool only drops its own row; the test is skipped as a whole when no image could be
    // made.
    if (sbinTool(im.tool).empty()) continue;
    std::string path = d + "/" + im.type + ".img";
    // Extends the empty file to 40 MiB (41943040 bytes) without writing data, which gives the tool
    // a size to format.
    ASSERT_EQ(::truncate(testenv::writeFile(path, "").c_str(), 40 << 20), 0);
    runRequest req;
    req.program = sbinTool(im.tool);
    // The first entry repeats the tool's name and is left out, because the program is set
    // separately.
    req.args.assign(im.args.begin() + 1, im.args.end());
    req.args.push_back(path);
    req.timeoutMs = 30000;
    runResult r = run(req);
    ASSERT_TRUE(r.ok()) << im.tool << ": " << r.out;
    ++made;
    std::map<std::string, std::string> want = blkidExport(path);
    volumeIds ids;
    ASSERT_TRUE(probeVolumeIds(path, &ids)) << im.type;
    EXPECT_EQ(ids.type, want["TYPE"]);
    EXPECT_EQ(ids.type, im.type);
    EXPECT_EQ(ids.label, want["LABEL"]);
    EXPECT_EQ(ids.label, im.label);
    EXPECT_EQ(ids.uuid, want["UUID"]);
    uint32_t serial = windowsSerial(ids.type, ids.uuid);
    if (ids.type == "vfat") {
      EXPECT_EQ(serial, 0x1234ABCDu);
      EXPECT_EQ(ids.version, "FAT16");  // 40 MB is below what mkfs makes FAT32
      EXPECT_EQ(windowsFsName(ids.type, ids.version), "FAT");
    } else if (ids.type == "ntfs") {
      ASSERT_EQ(ids.uuid.size(), 16u);
      // The cast keeps the low 32 bits, which are the last eight of the sixteen hex digits.
      EXPECT_EQ(serial, static_cast<uint32_t>(std::stoull(ids.uuid, nullptr, 16)));
    } else {
      // No identifier was passed to these tools, so the exact serial is unknown beforehand and
      // only a nonzero one can be required.
      EXPECT_NE(serial, 0u);
    }
  }
  if (!made) GTEST_SKIP() << "no mkfs tools";
}

TEST(Volumes, UnreadableDeviceFallsBackToUdevLinks) {
  std::string d = testenv::freshDir("udev");
  testenv::writeFile(d + "/disk/by-label/.keep", "");
  testenv::writeFile(d + "/disk/by-uuid/.keep", "");
  // The doubled backslash puts a literal \x20 into the link name, which must come back as a space
  // in the label. The link target does not exist, so the answer can only come from the link
  // itself.
  ASSERT_EQ(::symlink("../../nosuchdisk7", (d + "/disk/by-label/MY\\x20STICK").c_str()), 0);
  // A link to another disk, which must not be taken for the label of nosuchdisk7.
  ASSERT_EQ(::symlink("../../other", (d + "/disk/by-label/OTHER").c_str()), 0);
  ASSERT_EQ(::symlink("../../nosuchdisk7", (d + "/disk/by-uuid/ABCD-1234").c_str()), 0);
  volumeSources s;
  s.devRoot = d;
  // From here on only EXPECT is used: a failed ASSERT would leave the test before the reset at its
  // end, with the local sources still installed.
  setVolumeSources(&s);
  volumeIds ids;
  EXPECT_TRUE(probeVolumeIds("/dev/nosuchdisk7", &ids));
  EXPECT_EQ(ids.label, "MY STICK");
  EXPECT_EQ(ids.uuid, "ABCD-1234");
  EXPECT_FALSE(probeVolumeIds("/dev/nosuchdisk8", &ids));
  EXPECT_FALSE(probeVolumeIds("", &ids));
  setVolumeSources(nullptr);
}

// Atomic because the probe can still be running on another thread while the test sets the flag and
// reads the counter.
std::atomic<bool> gRelease{false};
std::atomic<int> gCalls{0};
uint32_t hangingSizes(const char* path, uint64_t* total, uint64_t* free) {
  // Counted on entry, before the possible hang, so the counter shows how many probes were started
  // rather than finished.
  ++gCalls;
  if (std::string(path) == "/dead")
    while (!gRelease) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  *total = 1000;
  *free = 10;
  return errSuccess;
}

TEST(Volumes, SizesWithinTimeOutAndDoNotPileUp) {
  volumeProbes p{};
  p.sizes = hangingSizes;
  setVolumeProbes(&p);
  uint64_t t = 0, f = 0;
  EXPECT_EQ(sizesWithin("/alive", 2000, &t, &f), errSuccess);
  EXPECT_EQ(t, 1000u);
  EXPECT_EQ(f, 10u);

  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(sizesWithin("/dead", 100, &t, &f), errSemTimeout);
  EXPECT_EQ(lastError(), errSemTimeout);
  // While the first probe still hangs, a second call starts none and answers at once.
  int calls = gCalls;
  EXPECT_EQ(sizesWithin("/dead", 100, &t, &f), errSemTimeout);
  // The bound covers both calls: the first may use its 100 ms, the rest is slack for a busy
  // machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
  EXPECT_EQ(gCalls, calls);

  gRelease = true;
  // The released probe needs a moment to finish, so a call may still meet it; up to 200 tries are
  // made, 10 ms apart, ending at the first success.
  for (int i = 0; i < 200 && sizesWithin("/dead", 1000, &t, &f) != errSuccess; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(sizesWithin("/dead", 1000, &t, &f), errSuccess);
  setVolumeProbes(nullptr);
}

TEST(Volumes, DeviceRootsAndSysfsFacts) {
  EXPECT_TRUE(isDeviceRoot("/dev/sr1"));
  EXPECT_TRUE(isDeviceRoot("/dev/null"));
  EXPECT_FALSE(isDeviceRoot("/dev/shm"));  // a folder
  EXPECT_FALSE(isDeviceRoot("/dev/"));
  EXPECT_FALSE(isDeviceRoot("/dev/disk/by-label/x"));
  EXPECT_FALSE(isDeviceRoot("/media/sr1"));

  std::string d = testenv::freshDir("sys");
  testenv::writeFile(d + "/block/sr0/size", "1433600\n");
  // Twenty nines exceed the largest 64-bit value, 18446744073709551615, so the number cannot be
  // held.
  testenv::writeFile(d + "/block/sdz/size", "99999999999999999999\n");
  testenv::writeFile(d + "/class/block/sr0/.keep", "");
  testenv::writeFile(d + "/class/block/sdy/.keep", "");
  testenv::writeFile(d + "/class/block/sdx/.keep", "");
  // The last part of the link target is host:channel:target:lun, so 2:0:1:3 must fill the four
  // bytes in that order.
  ASSERT_EQ(::symlink("../../../2:0:1:3", (d + "/class/block/sr0/device").c_str()), 0);
  ASSERT_EQ(::symlink("../../../300:0:0:0", (d + "/class/block/sdy/device").c_str()), 0);
  ASSERT_EQ(::symlink("../../../1:0:0", (d + "/class/block/sdx/device").c_str()), 0);
  volumeSources s;
  s.sysRoot = d;
  setVolumeSources(&s);
  // The size file counts sectors of 512 bytes: 1433600 of them are 734003200 bytes.
  EXPECT_EQ(diskBytes("sr0"), 1433600ull * 512);
  EXPECT_EQ(diskBytes("sdz"), 0u);  // too large to be true
  EXPECT_EQ(diskBytes("none"), 0u);
  // Joined to the block folder this name would reach the real sr0 file, so the 0 shows that names
  // with path parts are refused.
  EXPECT_EQ(diskBytes("../block/sr0"), 0u);
  uint8_t a[4] = {};
  EXPECT_TRUE(scsiAddress("sr0", a));
  EXPECT_EQ(a[0], 2);
  EXPECT_EQ(a[2], 1);
  EXPECT_EQ(a[3], 3);
  EXPECT_FALSE(scsiAddress("sdy", a));  // a host number beyond a byte
  EXPECT_FALSE(scsiAddress("sdx", a));  // three parts
  EXPECT_FALSE(scsiAddress("none", a));
  setVolumeSources(nullptr);
}

}  // namespace
