/*
 * Pins down the accessors of the options record: which ids each one knows, what it answers for
 * others, and how values are narrowed, shared or derived. The id sets at the top are the expected
 * design, and the first test runs each accessor over a wide span of ids against them. Later tests
 * cover the reads that work before a record exists, the writes that go straight to the store, the
 * log's way to its level, the freeing of the record and its first use by several threads. Since
 * the record is shared, the order of steps within a test matters: optRecord and most accessors
 * create it on first use.
 */
#include "prefs/options.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "prefs/optionsFields.h"
#include "prefs/optionsGeo.h"
#include "prefs/optionsRegistry.h"
#include "prefs/prefsEnv_test.h"

namespace {


// Both ends belong to the set, so range(1000, 1003) holds four ids. b must be below 0xFFFFFFFF, or
// i <= b would hold for ever.
std::set<uint32_t> range(uint32_t a, uint32_t b) {
  std::set<uint32_t> s;
  for (uint32_t i = a; i <= b; ++i) s.insert(i);
  return s;
}
// Union and difference let the sets below be written as sums. The left set is taken by value, so
// the constants stay unchanged.
std::set<uint32_t> operator+(std::set<uint32_t> a, const std::set<uint32_t>& b) {
  a.insert(b.begin(), b.end());
  return a;
}
// Ids that aren't in the left set are ignored. Chains work from left to right, so an id added
// after a subtraction is in the result even if it was just taken out.
std::set<uint32_t> operator-(std::set<uint32_t> a, const std::set<uint32_t>& b) {
  for (uint32_t i : b) a.erase(i);
  return a;
}

// Reads the ids from the option table itself, so a new row of this kind joins the expected set on
// its own and the accessors have to know it.
std::set<uint32_t> tableIdsOfKind(optValueKind kind) {
  uint32_t n = 0;
  const optTableRow* t = optTable(&n);
  std::set<uint32_t> s;
  for (uint32_t i = 0; i < n; ++i)
    if (t[i].kind == kind) s.insert(t[i].id);
  return s;
}

// Every id an accessor could be asked for, and a few beyond.
std::vector<uint32_t> allIds() {
  // 1216 ids in all. The gaps inside the two spans and the two large values make sure that unknown
  // ids are asked for too.
  std::vector<uint32_t> v;
  for (uint32_t i = 0; i <= 1200; ++i) v.push_back(i);
  for (uint32_t i = 7230; i <= 7242; ++i) v.push_back(i);
  v.push_back(9999);
  v.push_back(0xFFFFFFFF);
  return v;
}

// The id sets of the accessors, as designed.
const std::set<uint32_t> kBoolRunTime{3, 9, 32, 201, 202, 203, 401, 411, 412, 413, 418, 419, 436, 450};
std::set<uint32_t> boolGetIds() {
  // The subtracted ids have the bool kind in the table but get no answer from the getter; the
  // run-time switches are added by hand.
  return tableIdsOfKind(optKindBool) - std::set<uint32_t>{85, 86, 87, 344, 359, 393, 394, 311} + kBoolRunTime;
}
std::set<uint32_t> boolSetIds() {
  // The sets differ both ways: 22, 28, 32, 59 and 420 can be read but not set, while 85, 86, 87,
  // 393 and 394 can be set although the getter answers 0 for them.
  return boolGetIds() - std::set<uint32_t>{22, 28, 32, 59, 420} + std::set<uint32_t>{85, 86, 87, 393, 394};
}
const std::set<uint32_t> kIntGet = std::set<uint32_t>{20,  23,  24,  30,  31,  39,  41,  43,  46,  48,  51,  52,
                                                       57,  58,  60,  61,  65,  66,  72,  74,  78,  79,  82,  95,
                                                       96,  116, 124, 314, 343, 345, 388, 389, 390, 391, 404, 439,
                                                       440, 441, 460, 571} +
                                   range(1000, 1003) + range(1100, 1102);
// The four ids taken out can only be read, so the test below has to fill their fields directly.
const std::set<uint32_t> kIntSet = kIntGet - std::set<uint32_t>{52, 60, 345, 404};
const std::set<uint32_t> kStrGet{27, 34, 37, 38, 42, 47, 62, 63, 70, 398, 416, 421, 447, 471};
// The seven ids missing here against kStrGet are six plain texts without a setter, and 471, which
// is worked out from the log path.
const std::set<uint32_t> kStrSet{27, 34, 42, 47, 62, 63, 447};
const std::set<uint32_t> kListGet{49, 50, 346, 347, 348, 349, 442, 478};
// 322 can be set but not read, whereas 49 and 50 can be read but not set.
const std::set<uint32_t> kListSet{322, 346, 347, 348, 349, 442, 478};
const std::set<uint32_t> kRect{53, 54, 56, 92, 101, 108, 110, 112, 385, 467, 468, 487};
const std::set<uint32_t> kChar64 = std::set<uint32_t>{33, 98, 99} + range(102, 106) + range(117, 122);

using OptionsRecord = prefsTest;

// Each setter knows exactly its ids; each getter answers exactly its ids and
// gives the neutral answer for every other one.
TEST_F(OptionsRecord, EveryAccessorKnowsExactlyItsIds) {
  optionsRecord* r = optRecord();
  const std::set<uint32_t> boolGet = boolGetIds(), boolSet = boolSetIds();
  // The setter's result tells whether it knew the id. The pass also leaves 1 in each switch it can
  // set, which the getter pass then expects.
  for (uint32_t id : allIds()) EXPECT_EQ(optSetBool(id, 1), boolSet.count(id) == 1) << "setBool " << id;
  // These five fields belong to the ids the getter knows and the setter refuses; without this they
  // would not surely read 1.
  r->scan.prfScnImgPreviews = r->prfUseQuickTimeOverride = r->logAudioFiles = r->scan.prfScnMoviePreviews =
      r->scan.prfScnUse7zip = 1;
  for (uint32_t id : allIds()) EXPECT_EQ(optGetBool(id), boolGet.count(id) ? 1 : 0) << "getBool " << id;

  // Values derived from the id show up a getter that reads the wrong field: 20 must give back 27
  // and 23 must give 30.
  for (uint32_t id : allIds()) EXPECT_EQ(optSetInt(id, id + 7), kIntSet.count(id) == 1) << "setInt " << id;
  r->viewersFound = 52 + 7;
  r->scan.prfScnMoviePrvSize = 60 + 7;
  r->scan.prfScnMaxNumParallel = 345 + 7;
  r->quickFindHistory = 404 + 7;
  for (uint32_t id : allIds()) {
    // 314 and 1000 are one field: the later write won.
    uint32_t want = kIntGet.count(id) ? (id == 314 ? 1007 : id + 7) : 0xFFFFFFFFu;
    // 0xFFFFFFFF is the neutral answer here. For 314 the 321 written first was replaced by 1007
    // when the loop reached 1000.
    EXPECT_EQ(optGetInt(id), want) << "getInt " << id;
  }

  for (uint32_t id : allIds()) {
    strBlock v = strFromView(u"t" + std::u16string(1, char16_t(u'0' + id % 10)));
    EXPECT_EQ(optSetString(id, v, 0), kStrSet.count(id) == 1) << "setString " << id;
    // Freed straight after the call, so the later reads pass only if the record keeps a text of
    // its own.
    memFreeDA(&v);
  }
  // These texts have no setter. The old one is freed before its block is overwritten, and all get
  // the same "x".
  for (strBlock* s : {&r->irfanViewCommand, &r->xnViewCommand, &r->lastQueryPath, &r->prfScnXpdfPath,
                      &r->prfScnFFmpegPath, &r->prfSevenZipPath}) {
    memFreeDA(s);
    *s = strFromView(u"x");
  }
  for (uint32_t id : allIds()) {
    // Order matters in the branches below: 471 is in kStrGet too, but its answer is a folder and
    // not "x".
    std::u16string got = text(optGetString(id, false));
    if (id == 471) EXPECT_EQ(got, u"") << "the log path t7 has no folder";
    else if (kStrSet.count(id)) EXPECT_EQ(got, u"t" + std::u16string(1, char16_t(u'0' + id % 10))) << id;
    else if (kStrGet.count(id)) EXPECT_EQ(got, u"x") << id;
    else EXPECT_EQ(got, u"") << id;
  }

  DA four{};
  // One list with four elements of 12 bytes serves for all ids, whatever elements they normally
  // hold, since only the count is compared.
  memInitDA(&four, 12, 4, false);
  uint8_t e[12] = {1};
  for (int i = 0; i < 4; ++i) memAppendDA(&four, e);
  for (uint32_t id : allIds()) EXPECT_EQ(optSetList(id, four), kListSet.count(id) == 1) << "setList " << id;
  // The two lists without a setter are filled by copy. Their old content goes through its own free
  // functions first, because the records in it own texts that a plain list free doesn't know
  // about.
  optFreePlaceList(&r->geoPlaces);
  optFreeServiceList(&r->mapServices);
  memCopyDA(&four, &r->geoPlaces);
  memCopyDA(&four, &r->mapServices);
  for (uint32_t id : allIds()) {
    // The getter has to leave a list that can be counted and freed for unknown ids as well; for
    // those the count is 0.
    DA out;
    optGetList(&out, id);
    EXPECT_EQ(memCountDA(&out), kListGet.count(id) ? 4u : 0u) << "getList " << id;
    memFreeDA(&out);
  }
  memFreeDA(&r->geoPlaces);  // not place records: freed as plain lists
  memFreeDA(&r->mapServices);
  memFreeDA(&four);

  for (uint32_t id : allIds()) {
    // The id serves as the left edge, so a rectangle that came from another id's field would show.
    // Unknown ids must give zeros.
    const optRect rect{int32_t(id), 2, 3, 4};
    EXPECT_EQ(optSetRect(id, rect), kRect.count(id) == 1) << "setRect " << id;
    optRect got = optGetRect(id);
    EXPECT_EQ(got.left, kRect.count(id) ? int32_t(id) : 0) << "getRect " << id;
    EXPECT_EQ(got.bottom, kRect.count(id) ? 4 : 0) << id;
  }

  // Id 33 reads a field of its own and the other ids read the array; the two values tell these
  // sources apart.
  r->menuBitmap33 = 0x3333;
  for (uint64_t& b : r->menuBitmaps) b = 0x1234;
  for (uint32_t id : allIds())
    EXPECT_EQ(optGetChar64(id), kChar64.count(id) ? (id == 33 ? 0x3333u : 0x1234u) : 0u) << "getChar64 " << id;
}

// The fields whose width differs from the accessor's 32 bits, and the
// switches that are set but read elsewhere.
TEST_F(OptionsRecord, WidthsAndSharedFields) {
  optionsRecord* r = optRecord();
  // The field keeps 16 bits, so 0x12345 loses its top digit and reads back as 0x2345.
  EXPECT_TRUE(optSetInt(prfQuickFindMode, 0x12345));
  EXPECT_EQ(optGetInt(prfQuickFindMode), 0x2345u);
  // The field has 64 bits and the value is extended with zeros, giving 4294967295 and not -1. The
  // other way round only the low half is returned: 0x100000005 reads as 5.
  EXPECT_TRUE(optSetInt(prfScnMaxFileSize, 0xFFFFFFFFu));
  EXPECT_EQ(uint64_t{r->scan.prfScnMaxFileSize}, 4294967295ull);
  r->scan.prfScnMaxFileSize = 0x100000005ull;
  EXPECT_EQ(optGetInt(prfScnMaxFileSize), 5u);
  // A negative value comes out as its unsigned 32-bit pattern: -5 is 0xFFFFFFFB.
  r->quickFindHistory = -5;
  EXPECT_EQ(optGetInt(rtQuickFindHistory), 0xFFFFFFFBu);
  // Two ids share one field, so what is set under the first is read under the second.
  EXPECT_TRUE(optSetInt(prfMainWndVBarPos, 300));
  EXPECT_EQ(optGetInt(prfMainWndLeftBarPos), 300u);

  // optSetBool stores the byte it is given.
  EXPECT_TRUE(optSetBool(prfSortTags, 0x7F));
  EXPECT_EQ(optGetBool(prfSortTags), 0x7F);
  // Read through the scan settings, never by the getter.
  EXPECT_TRUE(optSetBool(prfQueryMusicBrainz, 1));
  EXPECT_EQ(int{r->scan.prfQueryMusicBrainz}, 1);
  EXPECT_EQ(optGetBool(prfQueryMusicBrainz), 0);
  // 471 is a switch for the flag accessors and the log folder for texts.
  EXPECT_TRUE(optSetBool(prfAnnotationsKeepOnTop, 1));
  EXPECT_EQ(r->prfAnnotationsKeepOnTop, 1);
  // 3 is the run-time name of prfShowListIcons, which the accessors do not know.
  EXPECT_TRUE(optSetBool(rtShowListIcons, 1));
  EXPECT_EQ(optGetBool(prfShowListIcons), 0);
  EXPECT_EQ(r->showListIcons, 1);
}

TEST_F(OptionsRecord, TextsOfTheirOwnForm) {
  // The version is kept as single bytes and cut after 15 characters, so "more" is lost, and U+00E9
  // becomes the one byte E9. Reading turns that byte back into the same character.
  strBlock v = strFromView(u"7.9.0 b\u00E9ta and more");
  EXPECT_TRUE(optSetString(prfVersionToSkip, v, 0));
  memFreeDA(&v);
  EXPECT_EQ(std::string(optRecord()->prfVersionToSkip), "7.9.0 b\xE9ta and ");
  EXPECT_EQ(text(optGetString(prfVersionToSkip, false)), u"7.9.0 b\u00E9ta and ");

  struct Case {
    std::u16string logPath, folder;
  } cases[] = {{u"/var/log/orv/OrvistoEvents.log", u"/var/log/orv/"}, {u"/x.log", u"/"}, {u"x.log", u""}};
  // The folder is everything up to and including the last slash; a bare file name has none and
  // gives an empty text.
  for (const Case& c : cases) {
    strBlock p = strFromView(c.logPath);
    optSetString(prfLogFilePath, p, 0);
    memFreeDA(&p);
    EXPECT_EQ(text(optGetString(rtLogFolder, false)), c.folder);
  }

  // With true the result carries the temp mark, even for an unknown id with nothing in it, so a
  // caller can treat each result alike and free it.
  strBlock t = optGetString(9999, true);
  EXPECT_TRUE(strHasTempMark(t));
  EXPECT_EQ(strLength(t), 0u);
  memFreeDA(&t);
  t = optGetString(RootCatFolder, true);
  EXPECT_TRUE(strHasTempMark(t));
  memFreeDA(&t);
}

TEST_F(OptionsRecord, WriteNowWritesTheCatalogFolderUnlessTheRunForbidsIt) {
  struct Case {
    uint8_t flag, cmdLine, noSave;
    uint32_t id;
    bool stored;
  } cases[] = {
      {1, 0, 0, RootCatFolder, true},  {2, 0, 0, RootCatFolder, false}, {0, 0, 0, RootCatFolder, false},
      {1, 1, 0, RootCatFolder, false}, {1, 0, 1, RootCatFolder, false}, {1, 1, 0, prfScanLastPathScanned, true},
  };
  // Only flag 1 writes at once; 0 and 2 change the record alone. The no-save switch stops that
  // write, and the command line switch stops it for the catalog folder but not for the last
  // scanned path, as the final row shows.
  for (const Case& c : cases) {
    // Clears what an earlier row stored, or a row that expects nothing could find the old text.
    optRegDelete(c.id);
    optSetBool(rtCatFolderFromCmdLine, c.cmdLine);
    optSetBool(rtNoSave, c.noSave);
    strBlock v = strFromView(u"/media/Catalogs");
    EXPECT_TRUE(optSetString(c.id, v, c.flag));
    memFreeDA(&v);
    EXPECT_EQ(text(optRegReadString(c.id)), c.stored ? u"/media/Catalogs" : u"")
        << int(c.flag) << int(c.cmdLine) << int(c.noSave) << " " << c.id;
  }
}

// The log asks for its level and path before the record exists: they come
// from the store and no record is made; the next accessor still loads.
TEST_F(OptionsRecord, LevelAndLogPathAreReadBeforeTheRecordExists) {
  const uint32_t level = 2;
  ASSERT_EQ(optRegWrite(prfLoggingLevel, &level, 4), 0);
  strBlock path = strFromView(u"/tmp/orv/own.log");
  ASSERT_EQ(optRegWriteString(prfLogFilePath, path), 0);
  memFreeDA(&path);
  EXPECT_EQ(optGetInt(prfLoggingLevel), 2u);
  EXPECT_EQ(text(optGetString(prfLogFilePath, false)), u"/tmp/orv/own.log");
  // Neither read made a record. The ordinary getter that follows does.
  EXPECT_FALSE(optRecordExists());
  optGetBool(prfSortTags);
  EXPECT_TRUE(optRecordExists());
  // With no record and no stored values the built-in defaults answer: level 0 and a file below the
  // state folder. XDG_STATE_HOME has to be set here, as a std::string can't be made from null.
  optReleaseRecord();
  optRegDelete(prfLoggingLevel);
  optRegDelete(prfLogFilePath);
  EXPECT_EQ(optGetInt(prfLoggingLevel), 0u);
  const std::string state = std::getenv("XDG_STATE_HOME");
  EXPECT_EQ(text(optGetString(prfLogFilePath, false)),
            std::u16string(state.begin(), state.end()) + u"/Orvisto/OrvistoEvents.log");
  EXPECT_FALSE(optRecordExists());
}

// collect is a plain function without captures, so it reaches the test's vector through this
// pointer and drops lines while it is null.
std::vector<std::string>* g_lines = nullptr;
void collect(const char* line, size_t len) {
  if (g_lines) g_lines->emplace_back(line, len);
}

TEST_F(OptionsRecord, TheLogWritesAtTheStoredLevelOnceTheUpcallsAreRegistered) {
  optRegisterUpcalls();
  std::vector<std::string> lines;
  g_lines = &lines;
  logSetTap(collect);
  // The level changes between messages and takes effect each time, because it comes from the store
  // while no record exists. The first message passes at levels 1 and 2, the second only at 2.
  for (uint32_t level : {0u, 1u, 2u}) {
    optRegWrite(prfLoggingLevel, &level, 4);
    logMsg(logNormal, "prefs test line at level one", level, 0, LOGSRC, __LINE__);
    logMsg(logDetail, "prefs test line at level two", level, 0, LOGSRC, __LINE__);
  }
  // The tap goes before the pointer, and both before lines is destroyed, so no late message
  // reaches a dead vector.
  logSetTap(nullptr);
  g_lines = nullptr;
  auto count = [&](const char* what) {
    int n = 0;
    for (const auto& l : lines) n += l.find(what) != std::string::npos;
    return n;
  };
  EXPECT_EQ(count("level one"), 2);
  EXPECT_EQ(count("level two"), 1);
  EXPECT_FALSE(optRecordExists());

  // Once the record exists the level is the record's.
  optSetInt(prfLoggingLevel, 0);
  EXPECT_EQ(prefsUp().getInt(prfLoggingLevel), 0);
  optSetBool(prfUseDecimalBytes, 1);
  EXPECT_TRUE(prefsUp().getBool(prfUseDecimalBytes));
  strBlock custom = strFromView(u"/srv/tmp");
  optSetString(prfCustomTempPath, custom, 0);
  memFreeDA(&custom);
  strBlock got{};
  EXPECT_EQ(prefsUp().getString(&got, prfCustomTempPath, true), 0);
  EXPECT_TRUE(strHasTempMark(got));
  EXPECT_EQ(text(got), u"/srv/tmp");
}

TEST_F(OptionsRecord, CopiesAndQuestionsOfTheWholeRecord) {
  optionsRecord* r = optRecord();
  r->prfMemUsage = 40;
  r->scan.prfScnImgPrvSize = 256;
  optionsRecord copy;
  EXPECT_EQ(optGetAll(&copy), 0);
  EXPECT_EQ(copy.prfMemUsage, 40u);
  EXPECT_EQ(uint32_t{copy.scan.prfScnImgPrvSize}, 256u);
  // A null target is accepted and still gives 0.
  EXPECT_EQ(optGetAll(nullptr), 0);

  uint8_t block[optExportSize];
  // Each byte gets a value of its own, up to 256 of them, so a shifted or shortened copy would
  // fail the comparison.
  for (uint32_t i = 0; i < optExportSize; ++i) block[i] = uint8_t(i);
  optSetExportSettings(block);
  uint8_t back[optExportSize] = {};
  optGetExportSettings(back);
  EXPECT_EQ(std::memcmp(block, back, optExportSize), 0);

  EXPECT_FALSE(optHasCustomTempPath());
  memFreeDA(&r->prfCustomTempPath);
  r->prfCustomTempPath = strFromView(u"/srv/tmp");
  EXPECT_TRUE(optHasCustomTempPath());

  struct Case {
    std::u16string path;
    statusCode kind;
  } cases[] = {{u"", -1}, {u"/abc", 22400}, {u"//server/share/Catalogs", 22402}, {u"/home/u/Catalogs", 0}};
  // An empty path gives -1; the other rows need no hook, as their answers follow from the path's
  // form.
  for (const Case& c : cases) {
    memFreeDA(&r->RootCatFolder);
    r->RootCatFolder = strFromView(c.path);
    EXPECT_EQ(optCatFolderPathKind(), c.kind) << std::string(c.path.begin(), c.path.end());
  }
  // The record still holds the last path of the table, which gave 0 a moment ago. With the hook in
  // place its 22401 is passed on.
  prefsDriveHooks drive{};
  drive.isNetPath = [](const strBlock&) -> statusCode { return 22401; };
  setPrefsDriveHooks(&drive);
  EXPECT_EQ(optCatFolderPathKind(), 22401);
}

TEST_F(OptionsRecord, FreeReleasesEverythingAndBlocksTheSave) {
  optionsRecord* r = optRecord();
  // The pointers must be set beforehand, or finding them null after optFree would show nothing.
  ASSERT_NE(r->prfLogFilePath.data, nullptr);
  ASSERT_NE(r->prfLvColsCF.data, nullptr);
  ASSERT_NE(r->labels.data, nullptr);
  optFreePlaceList(&r->geoPlaces);
  optFreeServiceList(&r->mapServices);
  memInitDA(&r->geoPlaces, sizeof(geoPlace), 2, true);
  // The element is copied into the list and its text isn't freed here, so from now on the list is
  // the owner and optFree has to release it.
  geoPlace p{strFromView(u"Cologne"), 6.95, 50.94, 20};
  memAppendDA(&r->geoPlaces, &p);
  memInitDA(&r->mapServices, sizeof(gpsService), 2, true);
  gpsService s{strFromView(u"OSM"), strFromView(u"https://osm.example/%f/%f")};
  memAppendDA(&r->mapServices, &s);
  const memStatistics before = memGetStatistics();
  // Frees what the record holds but not the record itself, so r can still be read below.
  optFree();
  const memStatistics after = memGetStatistics();
  EXPECT_LT(after.allocatedBytes, before.allocatedBytes);
  EXPECT_EQ(r->prfLogFilePath.data, nullptr);
  EXPECT_EQ(r->prfLvColsCF.data, nullptr);
  EXPECT_EQ(r->labels.data, nullptr);
  EXPECT_EQ(r->geoPlaces.data, nullptr);
  // The emptied record would otherwise overwrite the stored options at the next save; with this
  // switch set optSave returns early.
  EXPECT_EQ(optGetBool(rtNoSave), 1);
  EXPECT_EQ(text(optGetString(prfLogFilePath, false)), u"");
}

// A thread that asks while the load runs waits for it and sees one record.
TEST_F(OptionsRecord, ConcurrentFirstUseCreatesOneRecord) {
  std::atomic<int> go{0};
  std::vector<std::thread> threads;
  // Sized in advance, so each thread writes its own slot without a lock; the slots are read only
  // after the joins.
  std::vector<optionsRecord*> seen(8);
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] {
      while (!go) std::this_thread::yield();
      seen[i] = optRecord();
      optGetBool(prfSortTags);
    });
  // The threads spin until this point, so that their first calls come as close together as
  // possible.
  go = 1;
  for (auto& t : threads) t.join();
  for (optionsRecord* r : seen) EXPECT_EQ(r, seen[0]);
}

}  // namespace
