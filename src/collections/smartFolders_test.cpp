#include "collections/smartFolders.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "collections/albumEngine.h"
#include "core/appEvents.h"
#include "database/dbCatNames.h"
#include "database/dbItemData.h"
#include "database/tokenEngine.h"
#include "dbCatalogs.h"
#include "dbRecorder.h"
#include "logCapture.h"
#include "platform/folders.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "system/stringFiles.h"
#include "testEnv.h"

namespace {

namespace fs = std::filesystem;

const char* const kUuid = "{11111111-2222-3333-4444-555555555555}";
const char* const kUuidGone = "{99999999-0000-0000-0000-000000000000}";

std::u16string take(strBlock s) {
  std::u16string t(strView(s));
  memFreeDA(&s);
  return t;
}
std::string utf8(strBlock s) { return strViewToUtf8(take(s)); }

std::string albumText(const std::string& name, const std::string& count, const std::string& items = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VeskoraAlbum>\n<albumName>" + name + "</albumName>\n<numItems>" +
         count + "</numItems>\n<albumLabel>0</albumLabel>\n" + items + "</VeskoraAlbum>\n";
}
const std::string kQuery = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TilvanQuery>\n</TilvanQuery>\n";

// Fake queries: the store only keeps, hands back and frees them.
std::atomic<int> g_reads{0}, g_frees{0}, g_writes{0};
std::atomic<bool> g_failWrites{false};
struct fakeQuery {
  int serial;
};
void countingQueries() {
  g_reads = g_frees = g_writes = 0;
  g_failWrites = false;
  sfQueryHooks h{};
  h.readFile = [](const strBlock& path) -> findQuery* {
    const std::string text = testenv::readFile(strToFileName(path));
    if (text.find("<TilvanQuery>") == std::string::npos) return nullptr;
    return reinterpret_cast<findQuery*>(new fakeQuery{++g_reads});
  };
  h.writeFile = [](const findQuery*, const strBlock& path) -> statusCode {
    if (g_failWrites) return stDiskFull;
    ++g_writes;
    strBlock text = strFromUtf8(kQuery + "<!-- rewritten -->\n");
    strSetTempMark(&text);
    return strSaveFile(text, path, true, false);
  };
  h.freeQuery = [](findQuery* q) {
    ++g_frees;
    delete reinterpret_cast<fakeQuery*>(q);
  };
  sfSetQueryHooks(&h);
}

int g_defaultsCalls = 0;

class SmartFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    catFolder_ = testenv::freshDir("catalogs");
    strBlock p = strFromFileName(catFolder_);
    optSetString(RootCatFolder, p, 0);
    memFreeDA(&p);
    local_ = std::string(std::getenv("XDG_DATA_HOME")) + "/Orvisto/DatabaseCollections.fld/";
    std::error_code e;
    fs::remove_all(local_, e);
    sfSetStorageMode(sfStorageAuto);
    g_defaultsCalls = 0;
    sfSetDefaultSmartFoldersEntry([] { ++g_defaultsCalls; });
    countingQueries();
    sfInstallTokenHooks();
    cat_ = dbTestAdd(dbTestHeader(), {{ceUuid, kUuid}});
    dbTestLoadItems(cat_, {itemInfo{2, 0, 10, 0, 0, 0, 30000005, 30000005}}, {{2, ieName, "beach.jpg"}});
  }
  void TearDown() override {
    sfFree();
    sfSetQueryHooks(nullptr);
    sfSetDefaultSmartFoldersEntry(nullptr);
    tokenSetCollectionHooks(nullptr);
  }

  std::string put(const std::string& rel, const std::string& bytes) { return testenv::writeFile(local_ + rel, bytes); }
  // The token of the first record whose name text is the name.
  Token byName(const char16_t* name) { return sfFindToken(strFromView(name, true)); }
  // Makes the local storage as a first start would, then fills it.
  void initEmpty() {
    ASSERT_EQ(sfInit(), stOk);
    sfFree();
  }

  dbTestStorage storage_;
  dbRecorder recorder_;
  std::string catFolder_, local_;
  uint32_t cat_ = 0;
};

// ---- storage ---------------------------------------------------------------------------------

TEST_F(SmartFolders, StorageChoiceAndFirstStart) {
  const std::string shared = catFolder_ + "/Shared.Database.Information/";
  pf::makeFolders(shared + "albums");
  EXPECT_FALSE(sfSharedStorageExists());  // one of the two alone
  EXPECT_EQ(utf8(sfStoragePath(sfStorageAuto)), local_);
  EXPECT_EQ(sfStorageMode(), sfStorageLocal);
  pf::makeFolders(shared + "smartFolders");
  EXPECT_TRUE(sfSharedStorageExists());
  EXPECT_EQ(utf8(sfStoragePath(sfStorageAuto)), shared);
  EXPECT_EQ(sfStorageMode(), sfStorageShared);
  EXPECT_EQ(utf8(sfStoragePath(12345)), "");
  fs::remove_all(shared);
  sfSetStorageMode(sfStorageAuto);

  // A first start makes both local folders, the defaults once, and says so.
  logCapture log;
  ASSERT_EQ(sfInit(), stOk);
  EXPECT_TRUE(sfInitialised());
  EXPECT_TRUE(fs::is_directory(local_ + "albums"));
  EXPECT_TRUE(fs::is_directory(local_ + "smartFolders"));
  EXPECT_EQ(g_defaultsCalls, 1);
  EXPECT_TRUE(log.has("default smart Folders (re-)created."));
  EXPECT_EQ(sfCount(tokenKindAlbumGroup), 3u);  // the fixed groups
  sfFree();
  EXPECT_FALSE(sfInitialised());
  // A second start makes nothing.
  EXPECT_EQ(sfCreateStorage(), stOk);
  ASSERT_EQ(sfInit(), stOk);
  EXPECT_EQ(g_defaultsCalls, 1);
}

// ---- the scan --------------------------------------------------------------------------------

TEST_F(SmartFolders, TheScanEntersTheTreeInByteOrder) {
  initEmpty();
  put("albums/b.album", albumText("Bee", "0"));
  put("albums/a.album", albumText("Ay", "3"));
  put("albums/._a.album", albumText("Skipped", "0"));
  put("albums/Trip.QUERY", kQuery);                     // the extension counts with case
  put("albums/odd.query", kQuery);                      // a query under albums: a smart folder of group 1
  put("albums/notes.txt", "x");
  put("albums/Trips/Far/Deep/c.album", albumText("", "1"));  // no name: shown by its file name
  put("smartFolders/s2.query", kQuery);
  put("smartFolders/s1.query", kQuery);
  put("smartFolders/bad.query", "<Other/>");
  put("smartFolders/x.album", albumText("InSmart", "0"));
  fs::create_directory_symlink(local_ + "albums", local_ + "albums/Trips/loop");  // a link loop
  fs::create_symlink(local_ + "albums/b.album", local_ + "albums/link.album");      // a link to a file

  auto snapshot = [&] {
    std::vector<std::string> out;
    DA all = sfGroupChildren(Token{});
    for (uint64_t i = 0; i < memCountDA(&all); ++i) {
      const Token t = *static_cast<Token*>(memAtDA(&all, i));
      out.push_back(std::to_string(t.kind) + " " + std::to_string(t.id1) + " " + utf8(sfTokenText(t, 5)));
    }
    memFreeDA(&all);
    return out;
  };
  ASSERT_EQ(sfInit(), stOk);
  const std::vector<std::string> first = snapshot();
  // Sub-groups, then smart folders, then albums, each in id order; ids by byte order of names.
  const Token trips = byName(u"Trips");
  const Token a = byName(u"Ay (3)");
  ASSERT_EQ(trips.kind, tokenKindAlbumGroup);
  EXPECT_EQ(a.id2 + 1, byName(u"Bee (0)").id2);
  EXPECT_EQ(byName(u"Far").id1, trips.id1 + 1);
  EXPECT_EQ(byName(u"Deep").id1, trips.id1 + 2);
  EXPECT_EQ(byName(u"c.album (1)").kind, tokenKindAlbum);
  EXPECT_EQ(byName(u"Skipped").kind, 0);
  EXPECT_EQ(byName(u"Trip").kind, 0);
  EXPECT_EQ(byName(u"bad").kind, 0);
  EXPECT_EQ(byName(u"odd").id1, sfGroupAlbums);
  EXPECT_EQ(byName(u"InSmart (0)").id1, sfGroupSmartFolders);
  EXPECT_EQ(sfCount(tokenKindAlbum), 5u);  // a, b, link, c, x
  EXPECT_EQ(sfCount(tokenKindSmartFolder), 3u);
  EXPECT_EQ(sfCount(tokenKindAlbumGroup), 6u);  // 3 fixed + Trips, Far, Deep; the loop is passed over

  // Freed and loaded again: the same tree, new and larger ids.
  sfFree();
  ASSERT_EQ(sfInit(), stOk);
  const std::vector<std::string> second = snapshot();
  ASSERT_EQ(first.size(), second.size());
  const Token again = byName(u"Ay (3)");
  EXPECT_GE(again.id2, 48u);
  EXPECT_EQ(again.id2, a.id2 + 5);
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].substr(0, 2), second[i].substr(0, 2)) << i;
}

// ---- tokens ----------------------------------------------------------------------------------

TEST_F(SmartFolders, TokenAnswers) {
  initEmpty();
  put("albums/Trips.album", albumText("Trips", "1234"));
  put("albums/A/B/inner.album", albumText("Inner", "0"));
  put("albums/Old.album", "<?xml version=\"1.0\"?>\n<VeskoraAlbum>\n<albumName>Old</albumName>\n</VeskoraAlbum>\n");
  put("smartFolders/Recent.query", kQuery);
  put("smartFolders/Group/x.query.query", kQuery);
  ASSERT_EQ(sfInit(), stOk);
  const Token root = tokenSpecial(tokenSpecialAlbums);
  const Token trips = byName(u"Trips (1,234)");
  const Token a = byName(u"A");
  const Token b = byName(u"B");
  const Token inner = byName(u"Inner (0)");
  const Token recent = byName(u"Recent");
  ASSERT_EQ(trips.kind, tokenKindAlbum);
  ASSERT_EQ(b.kind, tokenKindAlbumGroup);

  // Children: the album root lists A and its own albums, never the fixed groups
  // nor smart folders; a smart folder lists nothing.
  DA kids = sfGroupChildren(root);
  std::vector<uint16_t> kinds;
  for (uint64_t i = 0; i < memCountDA(&kids); ++i) kinds.push_back(static_cast<Token*>(memAtDA(&kids, i))->kind);
  EXPECT_EQ(kinds, (std::vector<uint16_t>{6, 7, 7}));
  memFreeDA(&kids);
  DA none = sfGroupChildren(recent);
  EXPECT_EQ(memCountDA(&none), 0u);
  memFreeDA(&none);

  struct row {
    Token t;
    uint32_t field;
    std::string text;
  };
  const std::string albums = local_ + "albums/";
  const std::vector<row> rows = {
      {root, 1, "Albums"},
      {tokenSpecial(tokenSpecialSmartFolders), 1, "Smart Folders"},
      {tokenSpecial(tokenSpecialFindQuery), 1, "Find Items..."},
      {tokenSpecial(tokenSpecialQuickFind), 5, "QuickFind"},
      {tokenSpecial(tokenSpecialQuickFind), 6, ""},
      {trips, 5, "Trips.album"},
      {trips, 6, albums},
      {trips, 101, "Trips"},
      {trips, 1101, "1,234"},
      {byName(u"Old"), 1, "Old"},  // no numItems: the count is unknown
      {byName(u"Old"), 109, ""},
      {inner, 62, albums + "A/B/inner.album"},
      {b, 61, albums + "A/B/"},
      {b, 6, albums + "A/"},
      {recent, 5, "Recent.query"},
      {byName(u"x.query"), 5, "x.query"},
      {recent, 62, local_ + "smartFolders/Recent.query"},
      {a, 109, "3"},
      {Token{}, 1, ""},
      {Token{tokenKindAlbum, 1, 9999, tokenNoId, 0}, 62, ""},  // no record: no text
      {Token{tokenKindAlbum, 1, 9999, tokenNoId, 0}, 1, ""},
  };
  for (const row& r : rows) EXPECT_EQ(utf8(sfTokenText(r.t, r.field)), r.text) << r.t.kind << "/" << r.field;
  EXPECT_EQ(sfTokenInt(a, 116), 0xFFFFFFFFu);
  EXPECT_NE(sfTokenInt(trips, 116), 0xFFFFFFFFu);
  EXPECT_EQ(sfParentGroupId(inner), b.id1);
  EXPECT_EQ(sfParentGroupId(b), a.id1);
  strBlock folderPath = strFromFileName(albums + "A/B");
  strSetTempMark(&folderPath);
  EXPECT_EQ(sfFindToken(folderPath).id1, b.id1);  // a folder path without its last '/'
  EXPECT_EQ(sfFindToken(strFromView(u"A/B/inner.album", true)).id2, inner.id2);

  // A changed album shows " *"; an unknown count shows none.
  sfSetAlbumLabel(trips, 2);  // not loaded: written to the file at once, not changed
  EXPECT_EQ(utf8(sfTokenText(trips, 1)), "Trips (1,234)");
  EXPECT_NE(testenv::readFile(albums + "Trips.album").find("<albumLabel>2</albumLabel>"), std::string::npos);
  EXPECT_EQ(sfAlbumLabel(trips), 2);

  // Items: loaded on first use, 32779 posted once.
  dbRecorder::events().clear();
  DA items = sfAlbumItems(inner);
  memFreeDA(&items);
  items = sfAlbumItems(inner);
  memFreeDA(&items);
  int loads = 0;
  for (const auto& e : dbRecorder::events()) loads += e.id == appEventCatalogLoaded;
  EXPECT_EQ(loads, 1);
  EXPECT_TRUE(sfAlbumIsLoaded(inner));
  sfSetAlbumLabel(inner, 3);
  EXPECT_EQ(utf8(sfTokenText(inner, 1)), "Inner (0) *");
}

// ---- writing ---------------------------------------------------------------------------------

TEST_F(SmartFolders, WritesKeepChangesOnFailureAndKeepForeignEntries) {
  initEmpty();
  const std::string entry = std::string("<item>\n<uuid>") + kUuid +
                            "</uuid>\n<itemID>2</itemID>\n<iName>beach.jpg</iName>\n<iCrRWDate>30000005</iCrRWDate>\n"
                            "<iPFolder>/</iPFolder>\n</item>\n";
  const std::string foreign = std::string("<item>\n<uuid>") + kUuidGone +
                              "</uuid>\n<itemID>8</itemID>\n<iName>far.jpg</iName>\n<iCrRWDate>1</iCrRWDate>\n"
                              "<iPFolder>x</iPFolder>\n</item>\n";
  const std::string albumFile = put("albums/Keep.album", albumText("Keep", "2", entry + foreign));
  const std::string queryFile = put("smartFolders/Q.query", kQuery);
  const std::string idleFile = put("albums/Idle.album", albumText("Idle", "1", entry));
  ASSERT_EQ(sfInit(), stOk);
  const Token keep = byName(u"Keep (2)");
  const Token q = byName(u"Q");
  const Token idle = byName(u"Idle (1)");
  ASSERT_NE(sfSmartFolderQuery(q), nullptr);
  EXPECT_EQ(g_reads, 1);

  // Loaded: one entry resolves, the foreign one is kept for the next write.
  uint16_t report = 0;
  ASSERT_EQ(sfla(keep, &report), stOk);
  EXPECT_EQ(report, albumReportCatalogMissing);
  DA items = sfAlbumItems(keep);
  EXPECT_EQ(memCountDA(&items), 1u);
  memFreeDA(&items);
  sfSetAlbumLabel(keep, 4);  // marks it changed
  sfSetAlbumLabel(idle, 5);  // not loaded: the file's label line only
  const std::string idleBefore = testenv::readFile(idleFile);

  // The disk fills up: nothing is lost, the marks stay, the failures are counted.
  const std::string albumBefore = testenv::readFile(albumFile), queryBefore = testenv::readFile(queryFile);
  g_failWrites = true;
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  auto handler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small{64, old.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const uint32_t failed = sfSaveChanged();
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, handler);
  EXPECT_EQ(failed, 1u);  // the album (the smart folder is not changed)
  EXPECT_NE(sfSaveToken(q, false), stOk);
  EXPECT_EQ(testenv::readFile(albumFile), albumBefore);
  EXPECT_EQ(testenv::readFile(queryFile), queryBefore);
  EXPECT_EQ(testenv::readFile(idleFile), idleBefore);  // not loaded: never written
  EXPECT_EQ(utf8(sfTokenText(keep, 1)), "Keep (1) *");

  // Written at last: the resolved entry, then the foreign one as it was.
  g_failWrites = false;
  EXPECT_EQ(sfSaveChanged(), 0u);
  EXPECT_EQ(utf8(sfTokenText(keep, 1)), "Keep (1)");
  const std::string text = testenv::readFile(albumFile);
  EXPECT_NE(text.find("<numItems>2</numItems>\n<albumLabel>4</albumLabel>\n" + entry + foreign), std::string::npos) << text;
  EXPECT_EQ(sfSaveToken(q, false), stOk);
  EXPECT_EQ(g_writes, 1);
  EXPECT_EQ(testenv::readFile(idleFile), idleBefore);
}

TEST_F(SmartFolders, CatalogUpdatesWriteAndDropLoadedAlbums) {
  // Times are kept unshifted and shown in local time: a zone away from UTC shows a shift twice.
  const char* oldTz = std::getenv("TZ");
  const std::string keptTz = oldTz ? oldTz : "";
  ::setenv("TZ", "Asia/Kolkata", 1);
  ::tzset();
  initEmpty();
  const std::string entry = std::string("<item>\n<uuid>") + kUuid +
                            "</uuid>\n<itemID>2</itemID>\n<iName>beach.jpg</iName>\n<iCrRWDate>30000005</iCrRWDate>\n"
                            "<iPFolder>/</iPFolder>\n</item>\n";
  const std::string file = put("albums/U.album", albumText("U", "1", entry));
  put("albums/Other.album", albumText("Other", "0"));
  ASSERT_EQ(sfInit(), stOk);
  const Token u = byName(u"U (1)");
  const Token other = byName(u"Other (0)");
  const std::string scanned = utf8(sfTokenText(u, 118));
  DA items = sfAlbumItems(u);
  memFreeDA(&items);
  items = sfAlbumItems(other);
  memFreeDA(&items);
  const Token cat = Token{tokenKindCatalog, 0, cat_, tokenNoId, 0};

  // An update of a catalog no loaded album points into changes nothing.
  dbRecorder::events().clear();
  EXPECT_EQ(sfOnCatalogEvent(appEventCatalogUpdateStarted, Token{tokenKindCatalog, 0, cat_ + 100, tokenNoId, 0}), 0);
  EXPECT_EQ(sfOnCatalogEvent(appEventCatalogReplaced, Token{tokenKindAlbum, 1, u.id2, tokenNoId, 0}), 0);
  EXPECT_TRUE(dbRecorder::events().empty());

  // 32773: dropped back to its file; the modification text as the scan gave it.
  EXPECT_EQ(sfOnCatalogEvent(appEventCatalogReplaced, cat), 0);
  EXPECT_FALSE(sfAlbumIsLoaded(u));
  EXPECT_TRUE(sfAlbumIsLoaded(other));
  EXPECT_EQ(utf8(sfTokenText(u, 118)), scanned);
  ASSERT_EQ(dbRecorder::events().size(), 1u);
  EXPECT_EQ(dbRecorder::events()[0].id, appEventCatalogUnloaded);
  EXPECT_EQ(dbRecorder::events()[0].token.id2, u.id2);

  // 32774 for a loaded, changed album: written, dropped, 32780 once.
  items = sfAlbumItems(u);
  EXPECT_EQ(memCountDA(&items), 1u);
  memFreeDA(&items);
  sfSetAlbumLabel(u, 6);
  dbRecorder::events().clear();
  EXPECT_EQ(sfOnCatalogEvent(appEventCatalogUpdateStarted, cat), 0);
  EXPECT_FALSE(sfAlbumIsLoaded(u));
  EXPECT_NE(testenv::readFile(file).find("<albumLabel>6</albumLabel>"), std::string::npos);
  EXPECT_EQ(dbRecorder::events().size(), 1u);
  if (oldTz) ::setenv("TZ", keptTz.c_str(), 1);
  else ::unsetenv("TZ");
  ::tzset();
}

// ---- the query pass ----------------------------------------------------------------------------

TEST_F(SmartFolders, TheQueryPassRacesRequestsAndAFree) {
  initEmpty();
  for (int i = 0; i < 500; ++i) put("smartFolders/q" + std::to_string(1000 + i) + ".query", kQuery);
  ASSERT_EQ(sfInit(), stOk);
  ASSERT_EQ(sfCount(tokenKindSmartFolder), 500u);
  logCapture log;
  std::thread pass([] { sfLoadAllQueries(); });
  DA all = sfGroupChildren(tokenSpecial(tokenSpecialSmartFolders));
  for (uint64_t i = 0; i < memCountDA(&all); i += 7) sfSmartFolderQuery(*static_cast<Token*>(memAtDA(&all, i)));
  memFreeDA(&all);
  sfFree();  // mid-pass, or after it
  pass.join();
  EXPECT_TRUE(log.has("sf: smartFolder queries loaded... ("));
  // Every query read was installed once and freed with the store, or freed at once.
  EXPECT_EQ(g_reads.load(), g_frees.load());
  EXPECT_LE(g_reads.load(), 500);

  // Undisturbed, the pass loads each query once.
  ASSERT_EQ(sfInit(), stOk);
  g_reads = 0;
  std::thread second([] { sfLoadAllQueries(); });
  second.join();
  EXPECT_EQ(g_reads.load(), 500);
  DA again = sfGroupChildren(tokenSpecial(tokenSpecialSmartFolders));
  for (uint64_t i = 0; i < memCountDA(&again); ++i) EXPECT_TRUE(sfQueryIsLoaded(*static_cast<Token*>(memAtDA(&again, i))));
  memFreeDA(&again);
  EXPECT_EQ(g_reads.load(), 500);
}

}  // namespace

namespace {

TEST_F(SmartFolders, DroppingRecordsAndTheAlbumSummary) {
  initEmpty();
  const std::string entry = std::string("<item>\n<uuid>") + kUuid +
                            "</uuid>\n<itemID>2</itemID>\n<iName>beach.jpg</iName>\n<iCrRWDate>30000005</iCrRWDate>\n"
                            "<iPFolder>/</iPFolder>\n</item>\n";
  put("albums/G/S.album", albumText("S", "3", entry + entry + "<item>\n<uuid>" + kUuidGone + "</uuid>\n<itemID>0</itemID>\n</item>\n"));
  put("smartFolders/Q.query", kQuery);
  ASSERT_EQ(sfInit(), stOk);
  const Token g = byName(u"G");
  const Token s = byName(u"S (3)");
  const Token q = byName(u"Q");
  ASSERT_NE(sfSmartFolderQuery(q), nullptr);

  // Two item elements of one catalog and one of a catalog not in the list.
  const albumSummary sum = sfAlbumSummary(s);
  EXPECT_EQ(sum.albumId, s.id2);
  EXPECT_EQ(sum.itemElements, 3u);
  EXPECT_EQ(sum.catalogs, 1u);
  const std::string text = utf8(sfAlbumSummaryText(sum));
  EXPECT_EQ(text.rfind("Album :S (3)\n" + local_ + "albums/G/S.album\n\nalbumCnt: ID:" + std::to_string(s.id2) +
                           "; \nitems: 3\ncatalogs: 1\nloadedDataSize: ",
                       0),
            0u)
      << text;

  // Dropping frees what each record owns; the files stay, the fixed groups too.
  const uint64_t groups = sfCount(tokenKindAlbumGroup);
  EXPECT_EQ(sfDropRecord(g), stOk);
  EXPECT_EQ(sfCount(tokenKindAlbumGroup), groups - 1);
  EXPECT_EQ(sfDropRecord(g), stNotFound);
  EXPECT_EQ(sfDropRecord(s), stOk);
  EXPECT_EQ(sfDropRecord(q), stOk);
  EXPECT_EQ(g_frees.load(), 1);  // the query went with its record
  EXPECT_EQ(sfCount(tokenKindAlbum), 0u);
  EXPECT_EQ(sfCount(tokenKindSmartFolder), 0u);
  EXPECT_EQ(utf8(sfTokenText(tokenSpecial(tokenSpecialAlbums), 1)), "Albums");
  EXPECT_TRUE(fs::exists(local_ + "albums/G/S.album"));
}

}  // namespace
