/*
 * Runs the folder walk over real directory trees and compares the items, byte sums, counters and
 * log lines it leaves with what the tree holds. The fixture ties an owned part to a scan record
 * and installs progress calls that record the folder texts and can cancel. A test builds its tree
 * below root, sets the form's switches, calls walk and reads the result back through items and
 * entry. The tables keep growing from walk to walk, so a test that walks again frees the owned
 * part and resets the item count first. Archives and previews come from hooks with made-up
 * answers.
 */
#include "scan/scanWalk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "catalogfiles/blobSection.h"
#include "catalogfiles/catalogFile.h"
#include "catalogfiles/catalogfilesFixtures_test.h"
#include "database/dbUnload.h"
#include "hexBytes.h"
#include "logCapture.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "scan/scanHooks.h"
#include "scan/scanRead.h"
#include "system/fileTypeEngine.h"
#include "system/uiServices.h"
#include "testEnv.h"

namespace {

// What the progress window was shown, and the test's hooks into it.
struct progressScript {
  std::vector<std::string> folderTexts;
  int bars = 0;
  int cancelAtBar = 0;  // the bar call that reports a cancel (0: never)
  // A plain function pointer takes no captures, so a hook that needs a path keeps it in a static
  // variable.
  void (*onFolderText)(const std::string& path) = nullptr;
} g;

void makeFile(const std::string& path, const std::string& bytes) { testenv::writeFile(path, bytes); }
void makeSparse(const std::string& path, uint64_t size) {
  makeFile(path, "");
  // truncate extends the file without writing data, so files of many megabytes are quick to make;
  // they read back as zeros.
  ASSERT_EQ(::truncate(path.c_str(), off_t(size)), 0);
}
void mkdirs(const std::string& path) { testenv::run({"mkdir", "-p", path}); }

class walkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", testenv::freshDir("config").c_str(), 1);
    optReleaseRecord();
    ftInitTypeTable();
    g = progressScript{};
    uiProgress p{};
    p.folderText = [](uint32_t, const strBlock& t) -> statusCode {
      const std::string s = strToFileName(t);
      g.folderTexts.push_back(s);
      if (g.onFolderText) g.onFolderText(s);
      return stOk;
    };
    p.barPosition = [](uint32_t, uint64_t) -> statusCode {
      return ++g.bars == g.cancelAtBar ? stCancelled : stOk;
    };
    setUiProgress(&p);
    r.own = &own;
    root = testenv::freshDir("tree");
  }
  void TearDown() override {
    setUiProgress(nullptr);
    scnSetArchiveHooks(nullptr);
    ftRelease();
    scanOwnedFree(&own);
    optReleaseRecord();
  }
  statusCode walk(uint32_t* count = nullptr, uint64_t* sizes = nullptr) {
    // The walk lengthens and cuts this path in place. It is rebuilt from root on each call, since
    // a test may have moved root in between.
    memFreeDA(&own.currentFolder);
    own.currentFolder = strFromFileName(root);
    uint32_t n = 0;
    uint64_t s[2] = {0, 0};
    statusCode st = scnWalkFolder(0, 0, &n, &r, s);
    if (count) *count = n;
    if (sizes) sizes[0] = s[0], sizes[1] = s[1];
    return st;
  }
  std::string entry(uint32_t id, uint32_t type) {
    uint8_t* d = nullptr;
    uint32_t n = 0;
    // A dash marks an entry that does not exist, which an empty string could not tell from an
    // entry of zero bytes.
    if (memGetFDA(&own.itemData, id, type, &n, &d) != stOk) return "-";
    return std::string(reinterpret_cast<char*>(d), n);
  }
  // The items by their path below the root.
  std::map<std::string, itemInfo> items() {
    std::map<uint32_t, std::string> paths;
    std::map<std::string, itemInfo> out;
    for (uint64_t i = 0; own.itemTable.data && i < own.itemTable.count; ++i) {
      const itemInfo it = *static_cast<itemInfo*>(memAtDA(&own.itemTable, i));
      // This relies on the table's order: the walk lists a folder before it descends, so a
      // parent's path is known when its children come up. Items of the root have parent id 0 and
      // get no prefix.
      const std::string p = (it.parentId ? paths[it.parentId] + "/" : "") + entry(it.itemId, 1);
      paths[it.itemId] = p;
      out[p] = it;
    }
    return out;
  }

  scanOwned own;
  ScanRecord r{};
  std::string root;
};

// Local wall-clock minutes since 1960 of a Unix time, as the catalog keeps dates.
uint32_t localMinutes(double unixSeconds) {
  const time_t t = time_t(std::floor(unixSeconds));
  tm local{};
  localtime_r(&t, &local);
  // Ten years of 365 days and the leap days of 1960, 1964 and 1968 make 3653 days, so Unix time 0
  // in UTC becomes minute 5,260,320.
  constexpr int64_t minutes1960To1970 = 3653LL * 1440;
  return uint32_t((int64_t(t) + local.tm_gmtoff) / 60 + minutes1960To1970);
}

// find and md5sum give the expected values independently of the walk. The time zone is set away
// from UTC, so dates stored without the local offset would not match.
TEST_F(walkTest, TreeAgreesWithFindAndMd5sum) {
  if (!testenv::haveTool("find") || !testenv::haveTool("md5sum")) GTEST_SKIP() << "find or md5sum missing";
  ::setenv("TZ", "America/New_York", 1);
  ::tzset();
  mkdirs(root + "/sub/nested/deeper");
  mkdirs(root + "/frames");
  makeFile(root + "/a.txt", "hello");
  makeFile(root + "/.hidden", "dot");
  makeFile(root + "/empty.dat", "");
  makeFile(root + "/sub/b.txt", "bee");
  makeFile(root + "/sub/nested/c.bin", std::string(70000, 'c'));
  makeFile(root + "/sub/nested/deeper/d.txt", "d");
  // The bytes ff fe are not valid UTF-8. The item is later looked up by the bytes find printed, so
  // the name must be catalogued byte for byte.
  makeFile(root + "/name-\xff\xfe.txt", "not utf-8");
  // The sizes sit on the borders: 60,000,000 is scnMd5NoticeBytes itself and shows no notice, one
  // byte more does, and 70,000,000 equals maxFileSize, which already costs a file its digest.
  makeSparse(root + "/sixty.bin", 60000000);
  makeSparse(root + "/sixty1.bin", 60000001);
  makeSparse(root + "/max.bin", 70000000);
  for (int i = 1; i <= 5; ++i) makeFile(root + "/frames/img_000" + std::to_string(i) + ".tif", "frame");
  ASSERT_EQ(::symlink(".", (root + "/sub/loop").c_str()), 0);
  ASSERT_EQ(::symlink("a.txt", (root + "/link-to-a").c_str()), 0);
  ASSERT_EQ(::mkfifo((root + "/pipe").c_str(), 0600), 0);
  r.form.scnMD5 = 1;
  r.form.discoverSequences = 1;
  r.form.maxFileSize = 70000000;
  logCapture log(1);

  uint32_t count = 0;
  uint64_t sizes[2] = {};
  ASSERT_EQ(walk(&count, sizes), stOk);
  const auto got = items();

  std::string out;
  // Per entry, find prints the path below root, the size, the modification time in seconds with a
  // fraction, and the type letter, parted by tabs; -mindepth 1 leaves out root itself.
  ASSERT_EQ(testenv::run({"find", root, "-mindepth", "1", "-printf", "%P\\t%s\\t%T@\\t%y\\n"}, &out), 0);
  std::istringstream lines(out);
  size_t compared = 0;
  uint64_t rootFiles = 0;
  for (std::string line; std::getline(lines, line);) {
    std::string path, size, time, kind;
    std::istringstream f(line);
    std::getline(f, path, '\t'), std::getline(f, size, '\t'), std::getline(f, time, '\t'), std::getline(f, kind);
    if (path.rfind("frames/", 0) == 0) continue;  // folded into the sequence item
    SCOPED_TRACE(path);
    auto it = got.find(path);
    ASSERT_NE(it, got.end());
    const itemInfo& i = it->second;
    EXPECT_EQ(i.modified, localMinutes(std::stod(time)));
    if (kind == "d") {
      EXPECT_TRUE(i.flags & itemFlagFolder);
    } else if (kind == "l") {
      EXPECT_TRUE(i.flags & itemFlagShortcut);
      EXPECT_EQ(i.size, std::stoull(size));  // the link's own size
    } else if (kind == "p") {
      EXPECT_EQ(i.size, 0u);
    } else {
      EXPECT_EQ(i.size, std::stoull(size));
    }
    // Sums what lies directly in root: files and links with their size, the FIFO as 0. Folders
    // join the sum further down with their item's total.
    if (path.find('/') == std::string::npos && kind != "d") rootFiles += kind == "p" ? 0 : std::stoull(size);
    ++compared;
  }
  EXPECT_EQ(compared + 1, got.size());  // and the sequence item
  ASSERT_TRUE(got.count("frames/img_[0001...5].tif.sequence"));
  EXPECT_EQ(got.at("frames/img_[0001...5].tif.sequence").size, 25u);

  // Folder items: total sizes and direct counts; the loop was not followed.
  EXPECT_EQ(got.at("sub/nested/deeper").size, 1u);
  EXPECT_EQ(got.at("sub/nested").size, 70001u);
  EXPECT_EQ(got.at("sub").size, 70004u + got.at("sub/loop").size);
  EXPECT_EQ(got.at("sub").typeCode, 3u);  // b.txt, nested, loop
  EXPECT_EQ(got.at("frames").typeCode, 1u);
  // Direct entries of root: two folders, seven files, one link and the FIFO.
  EXPECT_EQ(count, 11u);
  EXPECT_EQ(sizes[0], rootFiles + got.at("sub").size + got.at("frames").size);
  // The entries of each folder have consecutive ids.
  std::map<uint32_t, std::vector<uint32_t>> byParent;
  for (const auto& [p, i] : got) byParent[i.parentId].push_back(i.itemId);
  for (auto& [parent, ids] : byParent) {
    std::sort(ids.begin(), ids.end());
    // A folder is listed whole before the walk descends, so its ids have no gap: 5, 6 and 7 give 7
    // - 5 + 1 = 3, the number of ids.
    EXPECT_EQ(ids.back() - ids.front() + 1, ids.size()) << parent;
  }

  // Digests equal md5sum's; none for the file of the maximum size.
  for (const char* name : {"a.txt", "empty.dat", "sub/nested/c.bin", "sixty.bin", "sixty1.bin"}) {
    std::string sum;
    testenv::run({"md5sum", root + "/" + name}, &sum);
    // Entry type 0x10007 holds the digest as 16 raw bytes; md5sum prints the same as 32 hex digits
    // ahead of the name.
    const std::string d = entry(got.at(name).itemId, 0x10007);
    ASSERT_EQ(d.size(), 16u) << name;
    EXPECT_EQ(testenv::hex(reinterpret_cast<const uint8_t*>(d.data()), 16), sum.substr(0, 32)) << name;
  }
  EXPECT_EQ(entry(got.at("max.bin").itemId, 0x10007), "-");
  EXPECT_TRUE(log.has("file/metadata ignored/skipped: " + root + "/max.bin"));
  // Only the file above 60,000,000 bytes shows its path before its digest.
  auto shown = [&](const std::string& p) { return std::count(g.folderTexts.begin(), g.folderTexts.end(), p); };
  EXPECT_EQ(shown(root + "/sixty1.bin"), 1);
  EXPECT_EQ(shown(root + "/sixty.bin"), 0);
  // Neither the FIFO nor the links were read.
  EXPECT_EQ(entry(got.at("pipe").itemId, 0x10007), "-");
  EXPECT_EQ(entry(got.at("link-to-a").itemId, 0x10007), "-");
  ::unsetenv("TZ");
  ::tzset();
}

TEST_F(walkTest, AnotherFileSystemStaysAnEmptyFolder) {
  mkdirs(root + "/mnt");
  makeFile(root + "/top.txt", "t");
  if (::geteuid() != 0 || testenv::run({"mount", "-t", "tmpfs", "-o", "size=1m", "none", root + "/mnt"}) != 0)
    GTEST_SKIP() << "no mount here";
  makeFile(root + "/mnt/inside.txt", "inside");
  logCapture log(1);
  EXPECT_EQ(walk(), stOk);
  // Unmounted before the results are looked at, as at() throws on a missing item and would leave
  // the mount behind. The checks need only the tables and the log.
  testenv::run({"umount", root + "/mnt"});
  const auto got = items();
  EXPECT_TRUE(got.at("mnt").flags & itemFlagFolder);
  EXPECT_EQ(got.count("mnt/inside.txt"), 0u);
  EXPECT_TRUE(log.has("folder skipped on another file system - " + root + "/mnt"));
}

TEST_F(walkTest, DepthLimitAndMarks) {
  mkdirs(root + "/VIDEO_TS");
  mkdirs(root + "/x/video_ts");
  makeFile(root + "/x/video_ts/deep.txt", "d");
  makeFile(root + "/track01.cda", "cd");
  makeFile(root + "/x/track02.cda", "cd");
  r.form.folderDepth = 1;
  EXPECT_EQ(walk(), stOk);
  auto got = items();
  EXPECT_EQ(got.size(), 3u);
  EXPECT_EQ(got.at("x").size, 0u);
  EXPECT_EQ(got.at("x").typeCode, 0u);
  EXPECT_TRUE(r.dvdVideoMark);
  EXPECT_TRUE(r.audioCdMark);

  ScanRecord fresh{};
  r = fresh;
  r.own = &own;
  scanOwnedFree(&own);
  std::filesystem::remove_all(root + "/VIDEO_TS");
  std::filesystem::remove(root + "/track01.cda");
  mkdirs(root + "/iPod_Control/Music/F01");
  EXPECT_EQ(walk(), stOk);
  EXPECT_EQ(items().size(), 7u);  // no limit
  EXPECT_FALSE(r.dvdVideoMark);   // video_ts is not VIDEO_TS
  EXPECT_FALSE(r.audioCdMark);    // a track in a subfolder
  EXPECT_FALSE(r.ipodMark);
  mkdirs(root + "/iPod_Control/Music/F00");
  scanOwnedFree(&own);
  // Ids are drawn from itemCount, so it goes back to 0 together with the emptied table. The marks
  // are kept, ipodMark still being false.
  r.itemCount = 0;
  EXPECT_EQ(walk(), stOk);
  EXPECT_TRUE(r.ipodMark);
}

// A chain longer than a path may be: what fits is walked, and the line names
// the folder where the chain could no longer be followed.
TEST_F(walkTest, FolderChainDeeperThanThePathLimitNamesTheFolder) {
  // 25 names of 200 characters with their slashes come to 5,025 bytes, more than the 4,096 that
  // Linux allows for a path; about 20 levels fit.
  const std::string name(200, 'd');
  std::string chain;
  for (int i = 0; i < 25; ++i) chain += "/" + name;
  mkdirs(root + chain);
  makeFile(root + "/top.txt", "t");
  logCapture log(1);
  walk();
  EXPECT_TRUE(items().count("top.txt"));
  EXPECT_GT(items().size(), 15u);
  EXPECT_EQ(r.missingFolders, 1u);
  std::string all;
  for (const std::string& l : log.all()) all += l + "\n";
  const std::string deep = root + "/" + name + "/" + name;
  EXPECT_TRUE(log.has("lscnf: folder path too long! " + deep)) << all;
  EXPECT_TRUE(log.has("scnWalkFolder: folder not listed: " + deep)) << all;
}

TEST_F(walkTest, CancelAtTheThirdEntry) {
  for (const char* n : {"1", "2", "3", "4", "5"}) makeFile(root + "/" + n, "x");
  // The first bar call comes at the third entry, when two items exist; that is why 1 cancels
  // there.
  g.cancelAtBar = 1;
  EXPECT_EQ(walk(), stCancelled);
  EXPECT_EQ(own.itemTable.count, 2u);
  EXPECT_EQ(r.itemCount, 2u);
}

// A subfolder at depth 3 deleted just before the walk enters it.
TEST_F(walkTest, DeletedSubfolder) {
  for (bool scanError : {false, true}) {
    SCOPED_TRACE(scanError);
    scanOwnedFree(&own);
    r = ScanRecord{};
    r.own = &own;
    root = testenv::freshDir("gone");
    mkdirs(root + "/a/b/gone");
    makeFile(root + "/a/b/gone/f.txt", "f");
    makeFile(root + "/a/b/kept.txt", "k");
    optSetBool(prfScnFileNotFoundIsScanError, scanError);
    static std::string target;
    target = root + "/a/b/gone";
    g.onFolderText = [](const std::string& p) {
      // The walk shows a folder's path right before it enters it. By then the parent's listing has
      // made the item, so the folder disappears between the two.
      if (p == target) std::filesystem::remove_all(p);
    };
    logCapture log(1);
    EXPECT_EQ(walk(), scanError ? stFileNotFound : stOk);
    // With the option on, the status climbs: gone counts itself, then b, a and the root each count
    // a missing entry, 4 in all. With it off, gone returns stOk and the count stays 1.
    EXPECT_EQ(r.missingFolders, scanError ? 4u : 1u);
    EXPECT_TRUE(log.has("lscnf: folder not found! " + target));
    EXPECT_TRUE(items().count("a/b/kept.txt"));
  }
}

// A folder deleted while its listed entries are catalogued: they stay, the
// log names the folder, and it counts as missing.
TEST_F(walkTest, FolderDeletedWhileItsFilesAreRead) {
  mkdirs(root + "/a/b");
  for (int i = 0; i < 7; ++i) makeFile(root + "/a/b/f" + std::to_string(i) + ".txt", "text");
  makeFile(root + "/a/kept.txt", "k");
  static std::string target;
  target = root + "/a/b";
  static bool removed;
  removed = false;
  uiProgress p{};
  p.folderText = [](uint32_t, const strBlock&) -> statusCode { return stOk; };
  p.barPosition = [](uint32_t, uint64_t) -> statusCode {
    // The folder goes at the first bar call that finds f0.txt. f6.txt is still expected among the
    // items, so the names must have been read by then.
    if (!removed && std::filesystem::exists(target + "/f0.txt")) {
      std::filesystem::remove_all(target);
      removed = true;
    }
    return stOk;
  };
  setUiProgress(&p);
  logCapture log(1);
  EXPECT_EQ(walk(), stOk);
  ASSERT_TRUE(removed);
  EXPECT_TRUE(log.has("lscnf: folder not found! " + target));
  EXPECT_EQ(r.missingFolders, 1u);
  const auto got = items();
  EXPECT_TRUE(got.count("a/b/f6.txt")) << "the listed files stay";
  EXPECT_TRUE(got.count("a/kept.txt"));
}

TEST_F(walkTest, IdentifyByContent) {
  if (!testenv::haveTool("convert")) GTEST_SKIP() << "ImageMagick missing";
  // The prefix, not the file name, sets the format written: photo.jpg holds a PNG and data.bin a
  // JPEG.
  testenv::run({"convert", "-size", "4x4", "xc:red", "png:" + root + "/photo.jpg"});
  testenv::run({"convert", "-size", "4x4", "xc:blue", "jpeg:" + root + "/data.bin"});
  makeFile(root + "/empty.bin", "");
  uint32_t jtype = 0, btype = 0, c = 0;
  ASSERT_TRUE(ftMacTypeOfExt(ftCode(".JPG"), &jtype, &c));
  ftMacTypeOfExt(ftCode(".BIN"), &btype, &c);
  ASSERT_NE(jtype, btype);
  for (uint32_t identify : {1u, 0u}) {
    SCOPED_TRACE(identify);
    scanOwnedFree(&own);
    r = ScanRecord{};
    r.own = &own;
    r.form.identifyByContent = identify;
    ASSERT_EQ(walk(), stOk);
    auto got = items();
    EXPECT_EQ(got.at("photo.jpg").typeCode, jtype);  // a picture code stays
    // With the switch on, the JPEG content gives data.bin the code of .JPG; with it off, the
    // extension decides.
    EXPECT_EQ(got.at("data.bin").typeCode, identify ? jtype : btype);
    EXPECT_EQ(got.at("empty.bin").typeCode, btype);  // never sniffed
  }
}

// ---- archives through a reader of the test --------------------------------------------------

struct fakeArchive {
  std::vector<uint32_t> readers;  // the readers asked, in order
  statusCode rarStatus = stOk;
  uint32_t entries = 2;
  uint64_t total = 30000000;
} a;

statusCode fakeRead(uint32_t reader, pf::fileHandle f, uint32_t itemId, ScanRecord* r, uint32_t* count, uint64_t* total) {
  pf::closeFile(f);
  a.readers.push_back(reader);
  if (reader == scnReadRar && a.rarStatus != stOk) return a.rarStatus;
  for (uint32_t i = 0; i < a.entries; ++i) {
    itemInfo it{};
    // Raising the count first gives ids from 1 and keeps id and row in step. Appending may also
    // move the table, which is why listArchive fetches its row again.
    it.itemId = ++r->itemCount;
    it.parentId = itemId;
    it.size = a.total / a.entries;
    memAppendDA(&r->own->itemTable, &it);
    const std::string name = "entry" + std::to_string(i);
    memAFDae(&r->own->itemData, it.itemId, 1, uint32_t(name.size()), name.data());
  }
  *count = a.entries;
  *total = a.total;
  return stOk;
}

TEST_F(walkTest, ArchivesBySwitchAndKind) {
  scnArchiveHooks h{};
  h.read = fakeRead;
  scnSetArchiveHooks(&h);
  makeSparse(root + "/a.zip", 10000000);
  makeFile(root + "/b.7z", "7z");
  makeFile(root + "/c.rar", "rar");
  makeFile(root + "/d.tar", "tar");
  // A row gives the switches, the status the RAR reader returns, the readers expected to be asked
  // and the archives expected to be listed. In the last row b.7z goes to 7-Zip, and c.rar first to
  // the RAR reader and, after 22802, to 7-Zip as well: three calls for two archives.
  struct row {
    const char* what;
    uint8_t zip, tar, rar, use7zip, zipWith7zip;
    statusCode rarStatus;
    std::vector<uint32_t> readers;
    std::vector<const char*> listed;
  } rows[] = {
      {"all off", 0, 0, 0, 0, 0, stOk, {}, {}},
      {"zip off, 7-Zip on", 0, 0, 0, 1, 0, stOk, {scnRead7zip}, {"b.7z"}},
      {"zip and tar", 1, 1, 0, 0, 0, stOk, {scnReadZip, scnReadTar}, {"a.zip", "d.tar"}},
      {"zip through 7-Zip", 1, 0, 0, 1, 1, stOk, {scnRead7zip, scnRead7zip}, {"a.zip", "b.7z"}},
      {"RAR 5 without 7-Zip", 0, 0, 1, 0, 0, 22802, {scnReadRar}, {}},
      {"RAR 5 with 7-Zip", 0, 0, 1, 1, 0, 22802, {scnRead7zip, scnReadRar, scnRead7zip}, {"b.7z", "c.rar"}},
  };
  for (const row& w : rows) {
    SCOPED_TRACE(w.what);
    scanOwnedFree(&own);
    r = ScanRecord{};
    r.own = &own;
    a = fakeArchive{};
    a.rarStatus = w.rarStatus;
    r.form.arcZip = w.zip, r.form.arcTar = w.tar, r.form.arcRar = w.rar;
    r.form.use7zip = w.use7zip, r.form.readZipWith7zip = w.zipWith7zip;
    logCapture log(1);
    uint64_t sizes[2] = {};
    ASSERT_EQ(walk(nullptr, sizes), stOk);
    std::vector<uint32_t> asked = a.readers, expected = w.readers;  // in the folder's order
    // The order of a directory listing is not fixed, so both lists are sorted before they are
    // compared.
    std::sort(asked.begin(), asked.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(asked, expected);
    const auto got = items();
    for (const char* name : {"a.zip", "b.7z", "c.rar", "d.tar"}) {
      const bool listed = std::find_if(w.listed.begin(), w.listed.end(),
                                       [&](const char* n) { return std::string(n) == name; }) != w.listed.end();
      EXPECT_EQ(bool(got.at(name).flags & itemFlagFolder), listed) << name;
      EXPECT_TRUE(got.at(name).flags & itemFlagArchive) << name;
      EXPECT_EQ(got.count(std::string(name) + "/entry0"), listed ? 1u : 0u) << name;
    }
    EXPECT_EQ(r.counters.archivesListed, w.listed.size());
    if (w.rarStatus && !w.use7zip) { EXPECT_TRUE(log.has("Rar-File-Scan failed:" + root + "/c.rar")); }
    // The archive counts with its file size in the total, with its entries in the own bytes.
    const uint64_t files = 10000000 + 2 + 3 + 3;
    // Listing does not change this sum, although the items' sizes are replaced by the entries'
    // totals.
    EXPECT_EQ(sizes[0], files);
    uint64_t ownBytes = files;
    // Swaps file size for entries' total per listed archive; b.7z has 2 bytes, c.rar and d.tar 3.
    // For zip and tar: 10,000,008 + 20,000,000 + 29,999,997 = 60,000,005.
    for (const char* n : w.listed) ownBytes += 30000000 - (std::string(n) == "a.zip" ? 10000000 : 2 + (n[0] != 'b'));
    EXPECT_EQ(sizes[1], ownBytes);
  }
}

TEST_F(walkTest, WithoutReadersArchivesStayFiles) {
  makeFile(root + "/a.zip", "PK");
  r.form.arcZip = 1;
  logCapture log(1);
  // The default reader closes the file and returns stFail. That costs the archive its listing,
  // while the walk itself succeeds.
  ASSERT_EQ(walk(), stOk);
  EXPECT_FALSE(items().at("a.zip").flags & itemFlagFolder);
  EXPECT_TRUE(log.has("Zip-File-Scan failed: " + root + "/a.zip"));
}

// The walked catalog saved by the catalog writer and loaded back whole.
TEST_F(walkTest, SavedAndLoadedBack) {
  scnGeneratorHooks gh{};
  // Answers with one metadata entry and a preview text that names the file, so a preview stored
  // under the wrong item shows up in the comparison at the end.
  gh.readInProcess = [](const strBlock& path, const scanForm&, uint32_t, scnAnswer* out) -> statusCode {
    const std::string p = strToFileName(path);
    out->metadataMark = 1;
    memInitFDA(&out->itemData, 64, false);
    memAFDae(&out->itemData, 0, 0x10002, 4, "\x03\xE9\0\0");
    out->previewMark = 1;
    const std::string preview = "preview of " + p.substr(p.rfind('/') + 1);
    memInitDA(&out->preview, 1, preview.size(), false);
    std::memcpy(out->preview.data, preview.data(), preview.size());
    out->preview.count = preview.size();
    return stOk;
  };
  scnSetGeneratorHooks(&gh);
  mkdirs(root + "/pics/more");
  makeFile(root + "/pics/a.jpg", "a");
  makeFile(root + "/pics/more/b.jpg", "bb");
  makeFile(root + "/notes.txt", "n");
  blobWriter w{};
  ASSERT_EQ(blobOpenWriter(&w, false), stOk);
  own.previewWriter = &w;
  ASSERT_EQ(walk(), stOk);
  // Detached before the fixture frees the owned part; w itself is still needed for the save.
  own.previewWriter = nullptr;
  EXPECT_EQ(r.counters.previewsStored, 3u);
  const auto walked = items();

  dbTestStorage storage;
  lsRegisterHooks();
  cftest::useRootFolder(testenv::freshDir("catalogs"));
  optSetBool(prfWriteExtendedCatalogs, 0);
  CatHeader h = dbTestNewHeader();
  const uint32_t id = dbTestAdd(h, {{ceName, "Walked"}});
  CatHeader* c = dbGetCatPtr(id);
  // The tables change owner: the structs are copied into the catalog and the fixture's are
  // emptied, so TearDown does not free the same memory again.
  c->itemTable = own.itemTable;
  c->itemData = own.itemData;
  c->itemCount = own.itemTable.count;
  own.itemTable = DA{};
  own.itemData = FDA{};
  ASSERT_EQ(dbSaveCatalog(id, &w), stOk);
  blobCloseWriter(&w);
  ASSERT_EQ(dbUnloadCatalog(id, false, false, nullptr), stOk);
  ASSERT_EQ(lsLoadCatData(id, true, true), stOk);
  c = dbGetCatPtr(id);
  ASSERT_EQ(memCountDA(&c->itemTable), walked.size());
  for (const auto& [path, it] : walked) {
    SCOPED_TRACE(path);
    // Ids start at 1 and follow the table's order, so the row is the id less 1.
    const itemInfo& back = *static_cast<const itemInfo*>(memAtDA(&c->itemTable, it.itemId - 1));
    EXPECT_EQ(std::memcmp(&back, &it, sizeof it), 0);
    uint8_t* d = nullptr;
    uint32_t n = 0;
    ASSERT_EQ(memGetFDA(&c->itemData, it.itemId, 1, &n, &d), stOk);
    EXPECT_EQ(path.substr(path.rfind('/') + 1), std::string(reinterpret_cast<char*>(d), n));
    uint8_t* jpeg = nullptr;
    uint32_t size = 0;
    const bool file = !(it.flags & itemFlagFolder);
    EXPECT_EQ(blobReadKate(&c->blobs, id, it.itemId, &jpeg, &size) == stOk, file);
    if (file) { EXPECT_EQ(cftest::bytesOf(jpeg, size), "preview of " + path.substr(path.rfind('/') + 1)); }
    std::free(jpeg);
  }
  // TearDown puts back the progress and archive hooks but not these.
  scnSetGeneratorHooks(nullptr);
}

TEST(archiveKinds, ByCodeAndBookSwitches) {
  scanForm f{};
  // The form is blank here: the kind does not depend on arcZip, which kindOf looks at later.
  EXPECT_EQ(scnArchiveKind(ftCode(".CBZ"), f), uint32_t(scnArcZip));
  EXPECT_EQ(scnArchiveKind(ftCode("EPUB"), f), uint32_t(scnArcZip));
  EXPECT_EQ(scnArchiveKind(ftCode(".7Z"), f), uint32_t(scnArc7z));
  f.scn7zComix = 1;
  // The switches add up on one form: scn7zComix takes .CBZ out of the archives and leaves EPUB,
  // scn7zEPUB then takes that out too, and .RAR is untouched by both.
  EXPECT_EQ(scnArchiveKind(ftCode(".CBZ"), f), 0u);
  EXPECT_EQ(scnArchiveKind(ftCode("EPUB"), f), uint32_t(scnArcZip));
  f.scn7zEPUB = 1;
  EXPECT_EQ(scnArchiveKind(ftCode("EPUB"), f), 0u);
  EXPECT_EQ(scnArchiveKind(ftCode(".RAR"), f), uint32_t(scnArcRar));
}

}  // namespace
