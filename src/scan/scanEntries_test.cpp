/*
 * Exercises the per-entry questions of the folder walk on real folders, hand-made scan records and
 * small program files, without running a walk. The sequence tests write sparse files, list the
 * folder, search it for sequences and then put each entry to the skip test with the same
 * ScanRecord, because that test reads the lists the search filled. A scanFixture keeps the
 * settings in force when it is built, so dbsLoad or dbsFree has to run before it if the test is to
 * see their effect. The failure report is observed through callbacks that append to two global
 * vectors. The version tests start from program files on disk and go on to copies of their bytes,
 * cut or altered in memory.
 */
#include "scan/scanEntries.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/upcalls.h"
#include "logCapture.h"
#include "system/fileTypeEngine.h"
#include "system/uiServices.h"
#include "testEnv.h"

namespace {

using u16 = std::u16string;

std::string utf8(std::u16string_view v) { return strViewToUtf8(v); }
// The view points into the block, so the text is copied into t before memFreeDA releases the
// block.
u16 wide(const std::string& s) {
  strBlock b = strFromFileName(s);
  u16 t(strView(b));
  memFreeDA(&b);
  return t;
}

// A file of that size (sparse beyond its first byte).
void make(const std::string& folder, const std::string& name, uint64_t size) {
  // An ASSERT in this helper returns from the helper only; the calling test goes on and then
  // usually fails on its item list.
  std::string p = folder + "/" + name;
  int fd = ::open(p.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << p;
  // Sets the length without writing data, which lets a case use a frame of five gigabytes at
  // almost no disk cost.
  ASSERT_EQ(::ftruncate(fd, off_t(size)), 0);
  ::close(fd);
}

// A scan record with an owned part and the settings in force.
struct scanFixture {
  // r.own points at this member, so a fixture must stay where it was built: a copy would still
  // refer to the first object's owned part. Helpers take it by reference.
  scanOwned own;
  ScanRecord r{};
  scanFixture() {
    r.own = &own;
    // The record holds this snapshot from here on; a later change of the global settings does not
    // reach the scan.
    own.settings = dbsSnapshotNow();
  }
  ~scanFixture() { scanOwnedFree(&own); }
};

// Which names of the folder get items, with sequence items under their
// display names, after the folder's sequences were sought.
std::vector<std::string> itemsOf(const std::string& folder, scanFixture& f) {
  // The sequence search has to come before the skip tests and use the same folder id (7 in both
  // calls), since scnSkipEntry decides from the lists it left in the record. Sorting at the end
  // makes the result independent of the order in which the platform lists the folder.
  std::vector<pf::folderEntry> entries;
  EXPECT_EQ(pf::listFolder(folder.c_str(), &entries, true), pf::errSuccess);
  scnSequencesOf(entries, &f.r, 7);
  std::vector<std::string> items;
  for (const pf::folderEntry& e : entries) {
    const u16 name = wide(e.name);
    // A kept entry with s set is the representative of a sequence and appears under the display
    // name; the other members are dropped by the skip test.
    const sequenceRecord* s = nullptr;
    if (scnSkipEntry(name, scnAttributes(e), &f.r, 7, &s)) continue;
    items.push_back(s ? utf8(scnSequenceItemName(name, *s)) : e.name);
  }
  std::sort(items.begin(), items.end());
  return items;
}

// The width is a minimum: n = 1 with width 4 gives "0001", while 100 with width 2 would still
// print all three digits.
std::string frame(const char* stem, int n, int width, const char* ext) {
  char b[64];
  std::snprintf(b, sizeof b, "%s%0*d%s", stem, width, n, ext);
  return b;
}

// One folder and what the search must make of it. The label goes into the failure trace, and
// sequenceBytes counts the frames inside sequences only, not the other files.
struct seqCase {
  const char* what;
  std::vector<std::pair<std::string, uint64_t>> files;
  std::vector<std::string> items;  // expected, sorted
  uint32_t sequences;
  uint64_t sequenceBytes;
};

// Each frame's size is the base plus its number, so a wrong member shows up in the byte sum. With
// the default base, frames 1 to 5 have 11 to 15 bytes, together 65.
std::vector<std::pair<std::string, uint64_t>> frames(const char* stem, int from, int to, const char* ext,
                                                     uint64_t size = 10, int width = 4) {
  std::vector<std::pair<std::string, uint64_t>> v;
  for (int i = from; i <= to; ++i) v.push_back({frame(stem, i, width, ext), size + uint64_t(i)});
  return v;
}
// Appends the lists in argument order through a fold over the comma operator.
template <class... V>
std::vector<std::pair<std::string, uint64_t>> join(V... parts) {
  std::vector<std::pair<std::string, uint64_t>> all;
  (all.insert(all.end(), parts.begin(), parts.end()), ...);
  return all;
}
// The expected items when no sequence forms: each file under its own name, sorted because itemsOf
// sorts too.
std::vector<std::string> names(const std::vector<std::pair<std::string, uint64_t>>& files) {
  std::vector<std::string> n;
  for (const auto& f : files) n.push_back(f.first);
  std::sort(n.begin(), n.end());
  return n;
}

class sequenceTest : public ::testing::Test {
 protected:
  // Settings left by another test in the same process could change which suffixes count as
  // sequence suffixes, so they are dropped before a fixture takes its snapshot.
  void SetUp() override { dbsFree(); }
};

TEST_F(sequenceTest, FoldersOfFrames) {
  // More than 4294967295, so a byte counter cut to 32 bits would give a wrong sum.
  const uint64_t five = 5000000000ull;
  std::vector<seqCase> cases;
  // One file short of the minimum run of five, so all four keep their items and nothing is
  // counted.
  cases.push_back({"four frames", frames("img_", 1, 4, ".tif"), names(frames("img_", 1, 4, ".tif")), 0, 0});
  cases.push_back({"five frames", frames("img_", 1, 5, ".tif"), {"img_[0001...5].tif.sequence"}, 1, 65});
  cases.push_back({"six frames", frames("img_", 1, 6, ".tif"), {"img_[0001...6].tif.sequence"}, 1, 81});
  // The missing frame 7 splits the run. The second part, 8 to 12, has 18 + 19 + 20 + 21 + 22 = 100
  // bytes.
  cases.push_back({"two runs", join(frames("img_", 1, 6, ".tif"), frames("img_", 8, 12, ".tif")),
                   {"img_[0001...6].tif.sequence", "img_[0008...12].tif.sequence"}, 2, 81 + 100});
  {
    auto f = join(std::vector<std::pair<std::string, uint64_t>>{{"a.txt", 1}, {"b.txt", 1}, {"c.txt", 1}},
                  frames("x_", 1, 2, ".tif"));
    cases.push_back({"two images only", f, names(f), 0, 0});
  }
  {
    // Frame 5 is hidden: the frames before it stay single, those after form a run.
    auto f = join(frames("img_", 1, 4, ".tif"), frames("img_", 6, 10, ".tif"));
    // The sequence search leaves out dot names, but the skip test drops them only when
    // ignoreInvisible is set, which this fixture does not do. The file therefore breaks the run
    // and still gets an item.
    f.push_back({".img_0005.tif", 15});
    cases.push_back({"hidden frame", f,
                     {".img_0005.tif", "img_0001.tif", "img_0002.tif", "img_0003.tif", "img_0004.tif",
                      "img_[0006...10].tif.sequence"},
                     1, 16 + 17 + 18 + 19 + 20});
  }
  {
    // "img_99.tif" and "img_100.tif" differ in length and are no pair, which leaves two runs of
    // two frames each.
    auto f = join(frames("img_", 98, 99, ".tif", 10, 2), frames("img_", 100, 101, ".tif", 10, 3));
    cases.push_back({"widths differ", f, names(f), 0, 0});
  }
  cases.push_back({"no sequence suffix", frames("clip_", 1, 9, ".txt"), names(frames("clip_", 1, 9, ".txt")), 0, 0});
  {
    // In name order the two suffixes alternate for each number, so no two neighbours share a
    // suffix and no run gets started.
    auto f = join(frames("frames_", 1, 9, ".tif"), frames("frames_", 1, 9, ".exr"));
    cases.push_back({"alternating suffixes", f, names(f), 0, 0});
  }
  {
    auto f = frames("big_", 1, 5, ".exr");
    // Index 2 is frame 3, whose 13 bytes are replaced in the expected sum.
    f[2].second = five;
    cases.push_back({"a frame of five gigabytes", f, {"big_[0001...5].exr.sequence"}, 1, 11 + 12 + five + 14 + 15});
  }
  {
    // A file of another kind with the stem and a number in the range keeps
    // its item. (It sorts between the second and the third frame, so the
    // run starts at the third.)
    auto f = frames("img_", 1, 150, ".tif", 1);
    // "img_0003.jpg" sorts just before "img_0003.tif". The run is thus 3 to 150, 148 frames of 1 +
    // number bytes: 148 + (11325 - 1 - 2) = 11470. The ".bak" file differs from the members in
    // length and in the text after the number.
    f.push_back({"img_0003.jpg", 5});
    f.push_back({"img_0151.tif.bak", 5});
    cases.push_back({"other files beside a sequence", f,
                     {"img_0001.tif", "img_0002.tif", "img_0003.jpg", "img_0151.tif.bak",
                      "img_[0003...150].tif.sequence"},
                     1, 148 + 150 * 151 / 2 - 3});
  }
  for (const seqCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a folder of its own: a frame left from another case could lengthen a run or
    // join two.
    const std::string folder = testenv::freshDir("frames");
    for (const auto& [name, size] : c.files) make(folder, name, size);
    scanFixture f;
    // The capture must exist before itemsOf, which triggers the log line counted below.
    logCapture log(2);
    EXPECT_EQ(itemsOf(folder, f), c.items);
    EXPECT_EQ(f.r.counters.sequencesFound, c.sequences);
    EXPECT_EQ(f.r.counters.sequenceBytes, c.sequenceBytes);
    // Every folder searched writes its line, also without sequences.
    EXPECT_EQ(log.count("scnSequences: found " + std::to_string(c.sequences) + " sequences"), 1u);
    EXPECT_EQ(log.count("for folderID 7, in "), 1u);
  }
}

TEST_F(sequenceTest, SequenceRecordAndCounters) {
  const std::string folder = testenv::freshDir("frames");
  for (int i = 1; i <= 12; ++i) make(folder, frame("shot_", i, 4, ".exr"), 100);
  make(folder, "notes.txt", 3);
  scanFixture f;
  logCapture log(2);
  strBlock p = strFromFileName(folder);
  ASSERT_EQ(scnSequences(p, &f.r, 3), stOk);
  memFreeDA(&p);
  // An ASSERT, because the next line dereferences the record at row 0 and must not run on an empty
  // list.
  ASSERT_EQ(f.own.sequences.count, 1u);
  const sequenceRecord& s = *scnSequenceAt(f.own, 0);
  EXPECT_EQ(s.imageCount, 12u);
  EXPECT_EQ(s.totalBytes, 1200u);
  // The position counts from zero: "shot_" fills 0 to 4 and the digits start at 5.
  EXPECT_EQ(s.numberPos, 5u);
  EXPECT_EQ(s.numberWidth, 4u);
  EXPECT_EQ(s.firstNumber, 1u);
  EXPECT_EQ(s.lastNumber, 12u);
  EXPECT_EQ(f.r.counters.sequenceImages, 12u);
  // 32 bytes of record, "shot_0001.exr" and "shot_".
  EXPECT_EQ(f.r.counters.sequenceDataSize, 32u + 13 + 5);
  EXPECT_EQ(scnSequenceItemName(u"shot_0001.exr", s), u"shot_[0001...12].exr.sequence");
  EXPECT_TRUE(log.has("scnSequences: found 1 sequences, containing 12 images and "));
  EXPECT_TRUE(log.has(" : 12 : 1.200 ;"));
  // The next sequence gets the next running id.
  const uint32_t id = s.sequenceId;
  // The second search frees the lists of the folder before, and s refers into them. s must not be
  // read after this call; the comparison uses the copied id and fetches the record again.
  strBlock again = strFromFileName(folder);
  scnSequences(again, &f.r, 3);
  memFreeDA(&again);
  EXPECT_EQ(scnSequenceAt(f.own, 0)->sequenceId, id + 1);
}

TEST_F(sequenceTest, Pairs) {
  dbsSnapshotPtr s = dbsSnapshotNow();
  uint32_t a = 0, b = 0, pos = 0, width = 0;
  // Only the last two digits differ, yet position 4 and width 4 describe the whole run "0009",
  // with its equal leading zeros.
  EXPECT_TRUE(scnSequencePair(*s, u"img_0009.tif", u"img_0010.tif", &a, &b, &pos, &width));
  EXPECT_EQ(a, 9u);
  EXPECT_EQ(b, 10u);
  EXPECT_EQ(pos, 4u);
  EXPECT_EQ(width, 4u);
  // Two separate digit runs change, so it is unclear which one would be the frame number.
  EXPECT_FALSE(scnSequencePair(*s, u"a1_b1.tif", u"a2_b2.tif", &a, &b, &pos, &width));
  EXPECT_FALSE(scnSequencePair(*s, u"img_99.tif", u"img_100.tif", &a, &b, &pos, &width));
  EXPECT_FALSE(scnSequencePair(*s, u"img_a.tif", u"img_b.tif", &a, &b, &pos, &width));
  // Equal names have no differing run and are no neighbours.
  EXPECT_FALSE(scnSequencePair(*s, u"same.tif", u"same.tif", &a, &b, &pos, &width));
  EXPECT_FALSE(scnSequencePair(*s, u"clip1.txt", u"clip2.txt", &a, &b, &pos, &width));
  // A number that ends the name is no sequence number.
  EXPECT_FALSE(scnSequencePair(*s, u"x.tif1", u"x.tif2", &a, &b, &pos, &width));
  // Eleven digits still make a valid pair in form; only the reported number is capped at
  // 4294967295.
  EXPECT_TRUE(scnSequencePair(*s, u"f99999999999.png", u"f99999999998.png", &a, &b, &pos, &width));
  EXPECT_EQ(a, 0xFFFFFFFFu);  // does not fit in 32 bits
}

// The skip tests of an entry, of a folder and of the metadata.
TEST(scanTests, SkipRules) {
  dbsFree();
  scanFixture f;
  const uint32_t file = 0, hidden = scnAttrHidden;
  // Each name is tested with ignoreInvisible on and off. "Thumbs.db" is matched with its case and
  // as a beginning, so "Thumbs.dbx" goes too; "visible" shows that the attribute alone is enough
  // without a leading dot; "." and ".." are dropped either way.
  struct {
    const char16_t* name;
    uint32_t attributes;
    bool skippedWhenOn, skippedWhenOff;
  } cases[] = {
      {u"Thumbs.db", file, true, false},   {u"Thumbs.dbx", file, true, false},
      {u"thumbs.db", file, false, false},  {u".DS_Store", hidden, true, false},
      {u"._clip.mov", hidden, true, false}, {u"visible", hidden, true, false},
      {u".", scnAttrDirectory, true, true}, {u"..", scnAttrDirectory, true, true},
      {u"photo.jpg", file, false, false},
  };
  for (const auto& c : cases) {
    f.r.form.ignoreInvisible = 1;
    // The last argument may be null when the caller does not need the sequence.
    EXPECT_EQ(scnSkipEntry(c.name, c.attributes, &f.r, 3, nullptr), c.skippedWhenOn) << utf8(c.name);
    f.r.form.ignoreInvisible = 0;
    EXPECT_EQ(scnSkipEntry(c.name, c.attributes, &f.r, 3, nullptr), c.skippedWhenOff) << utf8(c.name);
  }
  logCapture log(2);
  // ignoreInvisible is 0 after the loop, so the hidden bit is not what drops this entry. The empty
  // name with these three attributes is skipped under folder id 0 and kept under 5.
  EXPECT_TRUE(scnSkipEntry(u"", scnAttrHidden | scnAttrSystem | scnAttrDirectory, &f.r, 0, nullptr));
  EXPECT_TRUE(log.has("VirtualPC root folder link skipped"));
  EXPECT_FALSE(scnSkipEntry(u"", scnAttrHidden | scnAttrSystem | scnAttrDirectory, &f.r, 5, nullptr));

  scanForm form{};
  // With only this switch on, package suffixes match in any case but need their dot, so "apps" is
  // no package. "Containers" is refused because of its full path, not its name.
  form.packagesAsFiles = 1;
  EXPECT_TRUE(scnIgnoreFolderName(u"Photos.app", form, u""));
  EXPECT_TRUE(scnIgnoreFolderName(u"PHOTOS.APP", form, u""));
  EXPECT_TRUE(scnIgnoreFolderName(u"Mail.FACETIMESERVICE", form, u""));
  EXPECT_TRUE(scnIgnoreFolderName(u"Containers", form, u"/home/u/Library/Containers"));
  EXPECT_FALSE(scnIgnoreFolderName(u"Containers", form, u"/home/u/Containers"));
  EXPECT_FALSE(scnIgnoreFolderName(u"apps", form, u""));
  EXPECT_FALSE(scnIgnoreFolderName(u".git", form, u""));
  form.ignoreInvisible = 1;
  EXPECT_TRUE(scnIgnoreFolderName(u".git", form, u""));
  // Without the switch the walk descends into "Photos.app" like any other folder.
  form.packagesAsFiles = 0;
  EXPECT_FALSE(scnIgnoreFolderName(u"Photos.app", form, u""));
  EXPECT_TRUE(scnIgnoreFolderName(u"..", form, u""));

  dbsSnapshotPtr s = dbsSnapshotNow();
  // A name beginning with "._" loses its metadata up to and including 4096 bytes, with or without
  // a type code; at 4097 it is read. The size alone does not matter, as "clip.mov" shows.
  EXPECT_TRUE(scnSkipMetadata(*s, u"._clip.mov", 100, ftCode(".MOV")));
  EXPECT_TRUE(scnSkipMetadata(*s, u"._notes", 4096, ftNoCode));
  EXPECT_FALSE(scnSkipMetadata(*s, u"._notes", 4097, ftNoCode));
  EXPECT_FALSE(scnSkipMetadata(*s, u"clip.mov", 4096, ftCode(".MOV")));
}

TEST(scanTests, SettingsOfTheCatalogFolder) {
  const std::string folder = testenv::freshDir("catalogs");
  // Two separate lists: the first suppresses the item itself, the second only the metadata of a
  // file that keeps its item.
  testenv::writeFile(folder + "/DatabaseSettings.xml",
                     "<dict><key>ignoreFileWithSuffixes</key><array><string>.tmp</string></array>"
                     "<key>brnIgnoreMetadataFileSuffixes</key><array><string>.thm</string></array></dict>");
  strBlock p = strFromFileName(folder);
  dbsLoad(p);
  memFreeDA(&p);
  scanFixture f;  // takes the settings now in force
  dbsFree();      // a switch of the catalog folder meanwhile
  // The match ignores case and still works after dbsFree, because the record's own snapshot is
  // asked rather than the settings now in force.
  EXPECT_TRUE(scnSkipEntry(u"work.TMP", 0, &f.r, 1, nullptr));
  EXPECT_FALSE(scnSkipEntry(u"work.tmp", scnAttrDirectory, &f.r, 1, nullptr));  // files only
  EXPECT_TRUE(scnSkipMetadata(*f.own.settings, u"IMG_1.THM", 10, ftNoCode));
}

TEST(scanTests, StopStatuses) {
  ScanRecord r{};
  for (statusCode s : {stNoMemory, stCancelled, stTempDriveFull, stDiskFull}) EXPECT_TRUE(scnStopStatus(s, r)) << s;
  // These concern a single file, so the walk goes on to the next entry after them.
  for (statusCode s : {stOk, stFail, stNotFound, stFileNotFound, stTempReadOnly}) EXPECT_FALSE(scnStopStatus(s, r));
  // 22041 ends an unattended update that was not relieved before, not a user's scan.
  EXPECT_FALSE(scnStopStatus(stTempDriveFilling, r));
  r.isUpdate = r.unattended = 1;
  EXPECT_TRUE(scnStopStatus(stTempDriveFilling, r));
  r.oldContentMarks[scnMarkRelieved] = 1;
  EXPECT_FALSE(scnStopStatus(stTempDriveFilling, r));
}

// One call of postMessage, with the payload copied out during the call because it belongs to the
// reporter. Just one of token and path is filled, depending on the event.
struct posted {
  uint32_t event;
  int64_t value;
  std::u16string path;
  Token token;
};
// The callbacks capture nothing, so they hand their results to the tests through these two
// vectors.
std::vector<posted> g_posted;
std::vector<std::pair<uint32_t, statusCode>> g_messages;

TEST(scanTests, FailureReport) {
  shellUpcalls s{};
  s.postMessage = [](uint32_t ev, void* payload, int64_t value) -> uint16_t {
    posted p{ev, value, {}, {}};
    // The event decides the payload's type: a Token for appEventScanFailed, a strBlock with the
    // path for the others posted here. The wrong cast would read a foreign structure.
    if (ev == appEventScanFailed) p.token = *static_cast<Token*>(payload);
    else p.path = strView(*static_cast<strBlock*>(payload));
    g_posted.push_back(p);
    return 0;
  };
  setShellUpcalls(&s);
  uiMessages m{};
  m.couldNotSave = [](uint32_t code, statusCode st, const Token*) { g_messages.push_back({code, st}); };
  setUiMessages(&m);
  strBlock path = strFromView(u"/media/card");
  // The same status can lead to different reports: 22011 posts appEventUpdateSaveFailed for an
  // update but appEventScanFailed for a scan, and 22013 posts an event for an update but shows the
  // message for a scan.
  struct {
    statusCode status;
    bool update;
    uint32_t event;  // 0: the could-not-save message
  } cases[] = {
      {22011, true, appEventUpdateSaveFailed},  {22013, true, appEventUpdateWriteFailed},
      {22021, true, appEventUpdateAskFailed},   {24005, true, appEventScanPartialAsk},
      {22036, true, appEventScanFailed},        {22011, false, appEventScanFailed},
      {22048, false, appEventScanFailed},       {22503, false, appEventScanFailed},
      {22105, false, appEventScanFailed},       {22013, false, 0},
      {22101, true, 0},
  };
  for (const auto& c : cases) {
    g_posted.clear();
    g_messages.clear();
    scnReportFailure(c.status, c.update, 40, path);
    if (c.event) {
      ASSERT_EQ(g_posted.size(), 1u) << c.status;
      EXPECT_EQ(g_posted[0].event, c.event);
      EXPECT_EQ(g_posted[0].value, c.status);
      if (c.event != appEventScanFailed) { EXPECT_EQ(g_posted[0].path, u"/media/card"); }
      EXPECT_TRUE(g_messages.empty());
    } else {
      EXPECT_TRUE(g_posted.empty()) << c.status;
      ASSERT_EQ(g_messages.size(), 1u);
      // The message code stays 22013 and the real status travels beside it: 22101 arrives as the
      // pair 22013, 22101.
      EXPECT_EQ(g_messages[0], std::make_pair(22013u, c.status));
    }
  }
  memFreeDA(&path);
  // Both tables are locals registered by address, so they are taken out before the test returns; a
  // later report could otherwise reach them after their lifetime.
  setShellUpcalls(nullptr);
  setUiMessages(nullptr);
}

// ---- version texts ------------------------------------------------------------------------

std::string fixture(const char* name) { return std::string(ORV_SCAN_TESTDATA) + "/" + name; }

// The type code is passed separately from the path, so a test can offer a file under a code that
// does not match its name.
statusCode versionOf(const std::string& path, scnVersionTexts* out, const char* code = ".EXE") {
  strBlock p = strFromFileName(path);
  statusCode st = scnVersionInfo(p, ftCode(code), out);
  memFreeDA(&p);
  return st;
}

// The texts of the 1.2.0.5 example: only the first translation is used.
TEST(versionInfo, FirstTranslationOnly) {
  scnVersionTexts t{};
  ASSERT_EQ(versionOf(fixture("setup.exe"), &t), stOk);
  EXPECT_STREQ(t.version, "1.2.0.5");
  EXPECT_STREQ(t.details, "1.2.0.5, Setup Tool, 1.2");
}

TEST(versionInfo, RefusedFiles) {
  scnVersionTexts t{};
  EXPECT_EQ(versionOf(fixture("pe64.exe"), &t), stFail);
  // ".DLL" is an accepted type code, but the image is marked as a DLL and is refused for that.
  EXPECT_EQ(versionOf(fixture("library.dll"), &t, ".DLL"), stFail);
  EXPECT_EQ(versionOf(fixture("noversion.exe"), &t), stFail);
  EXPECT_EQ(versionOf(fixture("setup.exe"), &t, ".COM"), stFail);  // not a program code
  // A file that cannot be opened gives the same stFail as one without version texts, not a
  // not-found status.
  EXPECT_EQ(versionOf(fixture("missing.exe"), &t), stFail);
  const std::string empty = testenv::writeFile(testenv::freshDir("pe") + "/empty.exe", "");
  EXPECT_EQ(versionOf(empty, &t), stFail);
}

// Our texts against exiftool's reading of the same files.
TEST(versionInfo, AgreesWithExiftool) {
  if (!testenv::haveTool("exiftool")) GTEST_SKIP() << "exiftool is not installed";
  for (const char* name : {"setup.exe", "full.exe"}) {
    SCOPED_TRACE(name);
    std::string out;
    // With -s3 exiftool prints bare values, and -f makes it print "-" for a missing tag. That
    // keeps four lines in a fixed order, so each value can be told by its position.
    ASSERT_EQ(testenv::run({"exiftool", "-s3", "-f", "-FileVersionNumber", "-FileDescription", "-LegalCopyright",
                            "-ProductVersion", fixture(name)},
                           &out),
              0);
    std::vector<std::string> v;
    // Takes the lines that end in a newline; nl is assigned in the condition before the body and
    // the step use it.
    for (size_t at = 0, nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1) v.push_back(out.substr(at, nl - at));
    ASSERT_EQ(v.size(), 4u);
    // Rebuilds the details text from the tool's values, leaving out the missing ones together with
    // their separator.
    std::string details;
    for (const std::string& part : v)
      if (part != "-") details += (details.empty() ? "" : ", ") + part;
    scnVersionTexts t{};
    ASSERT_EQ(versionOf(fixture(name), &t), stOk);
    EXPECT_EQ(t.version, v[0]);
    // Our texts are Windows-1252, exiftool's UTF-8.
    strBlock d = strFromAnsi(t.details);
    EXPECT_EQ(strViewToUtf8(strView(d)), details);
    memFreeDA(&d);
  }
}

std::string bytesOf(const std::string& path) { return testenv::readFile(path); }

// memcpy allows any alignment. The bytes are taken in host order, so the result is the file's
// value on a little-endian host only, and the caller must make sure that four bytes exist at the
// offset.
uint32_t le32(const std::string& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
void put32(std::string* b, size_t at, uint32_t v) { std::memcpy(b->data() + at, &v, 4); }

statusCode ofBytes(const std::string& b) {
  scnVersionTexts t{};
  return scnVersionInfoOfBytes(reinterpret_cast<const uint8_t*>(b.data()), b.size(), &t);
}

// The file offset of the resource section's raw data.
size_t resourceStart(const std::string& b) {
  // The PE layout: the long at 0x3C gives the header's offset, the section count is at +6, the
  // optional header's size at +20, and the section table follows at 24 plus that size. The 16-bit
  // fields are the low half of a 32-bit read.
  const uint32_t pe = le32(b, 0x3C);
  const uint16_t sections = uint16_t(le32(b, pe + 6));
  const uint16_t optSize = uint16_t(le32(b, pe + 20));
  for (uint32_t i = 0; i < sections; ++i) {
    size_t at = pe + 24 + optSize + i * 40;
    // Section headers are 40 bytes long and hold the file offset of their raw data at +20. The 0
    // returned without a resource section is caught by the caller's ASSERT.
    if (b.compare(at, 5, ".rsrc") == 0) return le32(b, at + 20);
  }
  return 0;
}

TEST(versionInfo, TruncatedAndCraftedFiles) {
  const std::string good = bytesOf(fixture("setup.exe"));
  ASSERT_EQ(ofBytes(good), stOk);
  // Every cut before the end of the version block fails cleanly.
  for (size_t n = 0; n < good.size(); n += 37) {
    // A cut may still succeed when it removes only bytes the version reading does not need, so
    // success is accepted, but only with more than the resource section's start present. The first
    // cut is the empty input.
    statusCode st = ofBytes(good.substr(0, n));
    if (st == stOk) { EXPECT_GT(n, resourceStart(good)) << n; }
  }
  struct crafted {
    const char* what;
    // Alters a copy of the good file; rsrc is where its resource tree starts. A directory there
    // has a 16-byte header, with its two entry counts at +12 and +14, then 8-byte entries whose
    // second long is an offset from rsrc. So rsrc + 20 holds the first entry's offset; its top bit
    // marks a subdirectory, and 0x80000000 therefore means the root itself.
    void (*change)(std::string* b, size_t rsrc);
  } cases[] = {
      {"header offset past the end", [](std::string* b, size_t) { put32(b, 0x3C, 0xFFFFFFF0u); }},
      {"section data past the end",
       [](std::string* b, size_t) {
         const uint32_t pe = le32(*b, 0x3C);
         const uint16_t optSize = uint16_t(le32(*b, pe + 20));
         // Writes the raw data offset into eight table slots without looking at the section count.
         for (uint32_t i = 0; i < 8; ++i) put32(b, pe + 24 + optSize + i * 40 + 20, 0x7FFFFF00u);
       }},
      {"the tree loops back to its root", [](std::string* b, size_t r) { put32(b, r + 16 + 4, 0x80000000u); }},
      {"a subfolder pointing at itself",
       [](std::string* b, size_t r) {
         // Masking the top bit gives the subdirectory's offset; the next line makes that
         // directory's first entry lead back to the directory, so a reader without a depth limit
         // would never finish.
         const uint32_t sub = le32(*b, r + 20) & 0x7FFFFFFF;
         put32(b, r + sub + 16 + 4, 0x80000000u | sub);
       }},
      {"a huge entry count", [](std::string* b, size_t r) { put32(b, r + 12, 0xFFFFFFFFu); }},
      {"data entry past the end",
       [](std::string* b, size_t r) {
         const uint32_t sub = le32(*b, r + 20) & 0x7FFFFFFF;
         const uint32_t lang = le32(*b, r + sub + 20) & 0x7FFFFFFF;
         const uint32_t data = le32(*b, r + lang + 20);
         // Follows the first entry through the three levels of the tree to the data entry. That
         // starts with the data's address and has the size at +4, so it is the size that becomes
         // 2147483647 here.
         put32(b, r + data + 4, 0x7FFFFFFFu);
       }},
      {"a 64-bit image", [](std::string* b, size_t) { (*b)[le32(*b, 0x3C) + 24] = 0x0B, (*b)[le32(*b, 0x3C) + 25] = 0x02; }},
  };
  const size_t rsrc = resourceStart(good);
  ASSERT_GT(rsrc, 0u);
  for (const crafted& c : cases) {
    // Each case starts from the good bytes, so a failure comes from its one change and not from
    // those before.
    std::string b = good;
    c.change(&b, rsrc);
    EXPECT_EQ(ofBytes(b), stFail) << c.what;
  }
}

}  // namespace

namespace {

TEST(XmpSidecars, BothFormsInBothSpellings) {
  const std::string dir = testenv::freshDir("sidecars");
  // A file, the sidecars put beside it, and the expected answer; an empty name stands for no
  // sidecar.
  struct row {
    std::string file;
    std::vector<std::string> present;
    std::string name;
    uint8_t form;
  };
  // All rows share one folder, so each uses its own stem; otherwise a sidecar of one row could be
  // found for the file of another.
  const row rows[] = {
      {"a.jpg", {"a.xmp"}, "a.xmp", xmpSidecarReplaced},
      {"b.jpg", {"b.XMP"}, "b.XMP", xmpSidecarReplaced},
      {"c.jpg", {"c.jpg.xmp"}, "c.jpg.xmp", xmpSidecarWhole},
      {"d.jpg", {"d.jpg.XMP", "d.xmp"}, "d.xmp", xmpSidecarReplaced},  // the replaced form first
      {"e.jpg", {}, "", xmpSidecarNone},
      {"f.xmp", {}, "f.xmp", xmpSidecarWhole},  // its own
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.file);
    testenv::writeFile(dir + "/" + r.file, "x");
    for (const std::string& p : r.present) testenv::writeFile(dir + "/" + p, "<x:xmpmeta/>");
    strBlock path = strFromFileName(dir + "/" + r.file), name{};
    // 7 is none of the three forms, so the row without a sidecar also proves that the form gets
    // written.
    uint8_t form = 7;
    const uint32_t date = scnSidecarDate(path, &name, &form);
    // The date and the name go together: both are given or neither is. For "f.xmp" the date is
    // that of the file itself.
    EXPECT_EQ(date != 0, !r.name.empty());
    EXPECT_EQ(strToFileName(name), r.name);
    EXPECT_EQ(form, r.form);
    memFreeDA(&path);
    // The name is made anew for the caller, who frees it; in the row without a sidecar it is still
    // empty here.
    memFreeDA(&name);
  }
}

}  // namespace
