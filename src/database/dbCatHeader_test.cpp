/*
 * Checks the header accessors against catalogs put into a test storage, mostly by tables of rows:
 * a loop writes the row's state straight into the header, calls the accessor, then compares the
 * answer and what changed in the header. The hooks for the shell, the tick and the drive engine
 * capture nothing and work through the globals g_changed, g_now and g_tests. Those outlive a test,
 * so they are cleared or set before use, and the hooks are taken out again at a test's end.
 */
#include "database/dbCatHeader.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/conversion.h"
#include "core/upcalls.h"
#include "database/dbCatNames.h"
#include "database/dbHooks.h"
#include "dbCatalogs.h"
#include "logCapture.h"

namespace {

// Every accessor answers its own value for a catalog that is not in the list
// and for id 0xFFFFFFFF.
TEST(CatalogHeader, UnknownCatalogsGetTheNeutralAnswers) {
  dbTestStorage storage;
  logCapture log;
  struct row {
    const char* what;
    // Answers of different return types are widened to int64_t, so the stamp 0xFFFFFFFF is
    // compared as 4294967295 and stays distinct from the -1 of the signed accessors.
    std::function<int64_t(uint32_t)> ask;
    int64_t unknown;
  };
  // dbCatIsNetwork has no row, because it asks the entry store even without a header and so has no
  // fixed answer for an unknown id.
  const row rows[] = {
      {"format", [](uint32_t c) { return dbCatFormat(c); }, -1},
      {"kind", [](uint32_t c) { return dbCatKind(c); }, -1},
      {"set kind", [](uint32_t c) { return dbSetCatKind(c, 1); }, -1},
      {"set file system", [](uint32_t c) { return dbSetCatFileSystem(c, 1); }, -1},
      {"protection", [](uint32_t c) { return dbCatProtection(c); }, -1},
      {"set protection", [](uint32_t c) { return dbSetCatProtection(c, true); }, -1},
      {"version", [](uint32_t c) { return dbCatVersionStamp(c, true); }, 0xFFFFFFFF},
      {"idle", [](uint32_t c) { return dbCatIdleTime(c); }, 0},
      {"item table", [](uint32_t c) { DA d; return dbCatItemTable(c, &d); }, stNotFound},
      {"get store", [](uint32_t c) { FDA f; return dbCatGetItemStore(c, &f, true); }, stNotFound},
      {"set store", [](uint32_t c) { return dbCatSetItemStore(c, nullptr, true); }, stNotFound},
      {"loaded", [](uint32_t c) { return dbCatIsLoaded(c); }, 0},
      {"extended", [](uint32_t c) { return dbCatIsExtended(c); }, 0},
      {"folder catalog", [](uint32_t c) { return dbCatSizesFromItems(c); }, 0},
      {"audio CD", [](uint32_t c) { return dbCatIsAudioCD(c, true); }, 0},
      {"extended audio CD", [](uint32_t c) { return dbCatIsExtAudioCD(c); }, 0},
      {"shortcut", [](uint32_t c) { return dbCatNameFlag(c); }, 0},
      {"removable", [](uint32_t c) { return dbCatIsRemovable(c); }, 0},
      {"previews", [](uint32_t c) { return dbCatHasPreviews(c); }, 0},
      {"CD mode", [](uint32_t c) { return dbCatAudioCdMode(c); }, 0xFF},
      {"CD duration", [](uint32_t c) { return dbCatAudioCdDuration(c); }, 0},
      {"tracks", [](uint32_t c) { return dbCatTrackCount(c); }, 0},
      {"option bit", [](uint32_t c) { return dbCatOptionBit(c, catOptFileCheck); }, 0},
      {"online", [](uint32_t c) { return dbCatOnline(c, true); }, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(r.ask(99), r.unknown);
    EXPECT_EQ(r.ask(dbNoCatalog), r.unknown);
  }
  EXPECT_TRUE(log.has("Catalog (ID/index) NOT found!"));
}

TEST(CatalogHeader, KindAndFileSystemSetters) {
  dbTestStorage storage;
  const uint32_t id = dbTestAdd(dbTestHeader());
  struct row {
    bool fileSystem;
    uint32_t value;
    statusCode result;
  };
  // The limits from both sides: 30 and 21 are the last values taken, 31 and 22 the first refused,
  // and 0xFFFFFFFF is what -1 turns into.
  const row rows[] = {
      {false, 30, stOk}, {false, 31, stFail}, {false, 0xFFFFFFFF, stFail},
      {true, 15, stOk},  {true, 16, stOk},    {true, 21, stOk},
      {true, 22, stFail},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.value);
    CatHeader* h = dbGetCatPtr(id);
    // 3 lies within both ranges and is no row's value, so a 3 found afterwards proves that a
    // refused value wasn't stored.
    h->mediumKind = h->fileSystem = 3;
    h->changedFlags = 0;
    EXPECT_EQ(r.fileSystem ? dbSetCatFileSystem(id, r.value) : dbSetCatKind(id, r.value), r.result);
    const uint32_t now = r.fileSystem ? h->fileSystem : h->mediumKind;
    EXPECT_EQ(now, r.result == stOk ? r.value : 3u);
    EXPECT_EQ(h->changedFlags, r.result == stOk ? catChangedHeader : 0);
  }
}

// Holds copies of the tokens, since the payload points at a local of dbSetCatProtection that is
// gone after the call.
std::vector<Token> g_changed;

TEST(CatalogHeader, ProtectionChangesOnlyBetweenTwoAndFour) {
  dbTestStorage storage;
  shellUpcalls s{};
  s.postMessage = [](uint32_t ev, void* payload, int64_t) -> uint16_t {
    if (ev == appEventObjectChanged) g_changed.push_back(*static_cast<Token*>(payload));
    return 0;
  };
  setShellUpcalls(&s);
  const uint32_t id = dbTestAdd(dbTestHeader());
  struct row {
    uint16_t access, use;
    bool readOnly;
    statusCode result;
    uint16_t after;
    bool notice;
  };
  // The rows with a use flag ask for a real change, 2 to 4 and 4 to 2, so the unchanged access
  // shows that the flag stopped it. 3 is neither state and stays, with stOk and no event.
  const row rows[] = {
      {2, 0, true, stOk, 2, false},         {2, 0, false, stOk, 4, true},
      {4, 0, true, stOk, 2, true},          {4, 0, false, stOk, 4, false},
      {3, 0, false, stOk, 3, false},        {2, catUseSaving, false, stFail, 2, false},
      {4, catUseScan, true, stFail, 4, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.access << " " << r.readOnly << " " << r.use);
    g_changed.clear();
    CatHeader* h = dbGetCatPtr(id);
    h->fileAccess = r.access;
    h->useFlags = r.use;
    EXPECT_EQ(dbSetCatProtection(id, r.readOnly), r.result);
    EXPECT_EQ(h->fileAccess, r.after);
    ASSERT_EQ(g_changed.size(), r.notice ? 1u : 0u);
    if (r.notice) {
      EXPECT_EQ(g_changed[0].id2, id);
    }
  }
  setShellUpcalls(nullptr);
}

TEST(CatalogHeader, MediumTests) {
  dbTestStorage storage;
  // The position in the string is the kind, so a failure shows which kind is off. Kind 31, which
  // dbSetCatKind would refuse, is written directly.
  std::string removable;
  for (uint32_t kind = 0; kind <= 31; ++kind) {
    CatHeader h = dbTestHeader();
    h.mediumKind = kind;
    removable += dbCatIsRemovable(dbTestAdd(h)) ? 'r' : '.';
  }
  EXPECT_EQ(removable, "....rrrrr.rrrrrrrr.rrr..........");

  CatHeader server = dbTestHeader();
  server.mediumKind = mkServerDisk;
  const uint32_t kind9 = dbTestAdd(server);
  const uint32_t unc = dbTestAdd(dbTestHeader(), {{ceUncRoot, "\\\\srv\\share"}});
  const uint32_t slashes = dbTestAdd(dbTestHeader(), {{cePreferredPath, "//srv/share"}});
  const uint32_t backslashes = dbTestAdd(dbTestHeader(), {{cePreferredPath, "\\\\srv"}});
  const uint32_t local = dbTestAdd(dbTestHeader(), {{cePreferredPath, "/media/x"}});
  EXPECT_TRUE(dbCatIsNetwork(kind9));
  EXPECT_TRUE(dbCatIsNetwork(unc));
  EXPECT_TRUE(dbCatIsNetwork(slashes));
  EXPECT_TRUE(dbCatIsNetwork(backslashes));
  EXPECT_FALSE(dbCatIsNetwork(local));
  // The store answers for a catalog no longer in the list.
  dbRemoveCatHeader(unc);
  EXPECT_TRUE(dbCatIsNetwork(unc));

  CatHeader flagged = dbTestHeader();
  // Bits 0, 29 and 31 turn on the file check, saved and constricted options; the other two stay
  // clear. The comment option comes from the entry added below, not from these bits.
  flagged.catOptions = 1u | 1u << 29 | 1u << 31;
  flagged.flags |= catFlagFolderCatalog;
  flagged.blobZoneSize = 100;
  const uint32_t f = dbTestAdd(flagged, {{ceComment, "c"}});
  EXPECT_TRUE(dbCatOptionBit(f, catOptFileCheck));
  EXPECT_FALSE(dbCatOptionBit(f, catOptNotUpdated));
  EXPECT_TRUE(dbCatOptionBit(f, catOptSaved));
  EXPECT_FALSE(dbCatOptionBit(f, catOptIncomplete));
  EXPECT_TRUE(dbCatOptionBit(f, catOptConstricted));
  EXPECT_TRUE(dbCatOptionBit(f, catOptHasComment));
  EXPECT_FALSE(dbCatOptionBit(f, 4711));
  dbCatSetIncomplete(f);
  EXPECT_TRUE(dbCatOptionBit(f, catOptIncomplete));
  EXPECT_EQ(dbCatChangedFlags(f), 0);
  EXPECT_TRUE(dbCatSizesFromItems(f));
  EXPECT_TRUE(dbCatIsExtended(f));
  EXPECT_TRUE(dbCatHasPreviews(f));
}

std::string be(std::initializer_list<uint32_t> words) {
  std::string s;
  for (uint32_t w : words)
    for (int b = 3; b >= 0; --b) s += static_cast<char>(w >> (8 * b));
  return s;
}

TEST(CatalogHeader, AudioCdRecordReadOnlyWhereItHoldsTheWord) {
  dbTestStorage storage;
  logCapture log;
  auto cd = [](uint32_t kind, uint32_t stamp, std::initializer_list<std::pair<uint32_t, std::string>> texts) {
    CatHeader h = dbTestHeader();
    h.mediumKind = kind;
    h.createdBy = stamp;
    h.fileCount = 12;
    return dbTestAdd(h, texts);
  };
  // Six words, 24 bytes. The last starts at byte 20, and the low 7 bits of 0x181 are 0000001,
  // hence the mode 1.
  const std::string record = be({3600, 0xAB12CD0E, 0, 0, 0, 0x181});
  const uint32_t whole = cd(mkAudioCd, 0x57070807, {{ceDiscRecord, record}});
  EXPECT_EQ(dbCatAudioCdDuration(whole), 3600u);
  EXPECT_EQ(dbCatAudioCdMode(whole), 1);
  // Old versions wrote the last word little-endian.
  std::string le = record.substr(0, 20) + std::string("\x03\0\0\0", 4);
  EXPECT_EQ(dbCatAudioCdMode(cd(mkExtendedAudioCd, 0x57010501, {{ceDiscRecord, le}})), 3);
  // The same bytes 03 00 00 00 under a big-endian stamp are 0x03000000, whose low 7 bits are 0.
  EXPECT_EQ(dbCatAudioCdMode(cd(mkAudioCd, 0x57070807, {{ceDiscRecord, le}})), 0);

  // Four bytes hold the first word but not the one at offset 20, so the duration is known and the
  // mode isn't; the two bytes further down hold neither.
  const uint32_t four = cd(mkAudioCd, 0x57070807, {{ceDiscRecord, be({1200})}});
  EXPECT_EQ(dbCatAudioCdDuration(four), 1200u);
  EXPECT_EQ(dbCatAudioCdMode(four), 0xFF);
  const uint32_t two = cd(mkAudioCd, 0x57070807, {{ceDiscRecord, std::string("\x01\x02", 2)}});
  EXPECT_EQ(dbCatAudioCdDuration(two), 0u);
  EXPECT_EQ(dbCatAudioCdMode(two), 0xFF);
  EXPECT_EQ(dbCatAudioCdMode(cd(mkAudioCd, 0x57070807, {})), 0xFF);
  // A whole record doesn't help when the kind is no audio CD, as the kind is tested before the
  // record is read.
  EXPECT_EQ(dbCatAudioCdMode(cd(4, 0x57070807, {{ceDiscRecord, record}})), 0xFF);
  EXPECT_EQ(dbCatAudioCdDuration(cd(4, 0x57070807, {{ceDiscRecord, record}})), 0u);

  // Tracks of an audio CD are its files, counted once.
  EXPECT_EQ(dbCatTrackCount(whole), 12u);
  dbGetCatPtr(whole)->fileCount = 30;
  EXPECT_EQ(dbCatTrackCount(whole), 12u);
  CatHeader ext = dbTestHeader();
  ext.mediumKind = mkExtendedAudioCd;
  EXPECT_EQ(dbCatTrackCount(dbTestAdd(ext)), 0u);
}

uint32_t g_now = 0;
int g_tests = 0;

TEST(CatalogHeader, OnlineAnswersAreKeptFor22Seconds) {
  dbTestStorage storage;
  dbSetTickSource([] { return g_now; });
  dbDriveHooks d{};
  // Answers online every time, so the count of calls is what tells a kept answer from a new test.
  d.catalogPath = [](uint32_t, strBlock*) -> int32_t {
    ++g_tests;
    return 1;
  };
  dbSetDriveHooks(&d);
  const uint32_t id = dbTestAdd(dbTestHeader());

  // The steps build on each other, as a test leaves its tick in the header. 0xFFFFF000 lies 4,096
  // before the wrap, so 21,999 ms later the tick reads 17,903 and the age is still under the
  // limit. One ms more tests again and sets a new start; 500,000 ms after that anyCached is
  // content with the kept answer, while false brings a third test.
  struct step {
    uint32_t now;
    bool anyCached;
    int testsAfter;
  };
  // Starting just below the wrap of the 32-bit tick.
  const step steps[] = {
      {0xFFFFF000u, false, 1},  // never tested
      {0xFFFFF000u + 21999, false, 1},
      {0xFFFFF000u + 22000, false, 2},  // past the wrap, 22,000 ms later
      {0xFFFFF000u + 22000 + 500000, true, 2},
      {0xFFFFF000u + 22000 + 500000, false, 3},
  };
  g_tests = 0;
  for (const step& s : steps) {
    SCOPED_TRACE(s.now);
    g_now = s.now;
    EXPECT_EQ(dbCatOnline(id, s.anyCached), 1);
    EXPECT_EQ(g_tests, s.testsAfter);
  }
  // With any cached answer accepted, only a catalog never tested is tested.
  const uint32_t fresh = dbTestAdd(dbTestHeader());
  EXPECT_EQ(dbCatOnline(fresh, true), 1);
  EXPECT_EQ(g_tests, 4);

  g_now = 1000;
  // 256 ms before the wrap plus 1000 after it make 1256.
  dbGetCatPtr(id)->lastUseTick = 0xFFFFFF00u;
  EXPECT_EQ(dbCatIdleTime(id), 1256u);
  dbSetDriveHooks(nullptr);
  dbSetTickSource(nullptr);
}

TEST(CatalogHeader, ItemStoreWorkingCopyCarriesTheUseFlag) {
  dbTestStorage storage;
  const uint32_t id = dbTestAdd(dbTestHeader());
  FDA copy{};
  ASSERT_EQ(dbCatGetItemStore(id, &copy, true), stOk);
  EXPECT_TRUE(dbCatTestUse(id, catUseItemStore));
  // Gives the copy a new buffer, so that the pointer compared below shows the header took over
  // this descriptor.
  memInitFDA(&copy, 64, false);
  ASSERT_EQ(dbCatSetItemStore(id, &copy, true), stOk);
  EXPECT_FALSE(dbCatTestUse(id, catUseItemStore));
  EXPECT_EQ(dbGetCatPtr(id)->itemData.data, copy.data);
  DA table{};
  EXPECT_EQ(dbCatItemTable(id, &table), stOk);
  EXPECT_FALSE(dbCatIsLoaded(id));
}

}  // namespace
