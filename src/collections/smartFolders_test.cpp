#include "collections/smartFolders.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "collections/albumEngine.h"
#include "core/appEvents.h"
#include "database/dbMove.h"
#include "system/uiServices.h"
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
  h.copyQuery = [](const findQuery* q) -> findQuery* {
    return reinterpret_cast<findQuery*>(new fakeQuery{reinterpret_cast<const fakeQuery*>(q)->serial});
  };
  sfSetQueryHooks(&h);
}

int g_defaultsCalls = 0;
uint32_t g_defaultsMade = 2;  // what the maker answers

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
    g_defaultsMade = 2;
    sfSetDefaultSmartFoldersEntry([] {
      ++g_defaultsCalls;
      return g_defaultsMade;
    });
    countingQueries();
    sfInstallTokenHooks();
    cat_ = dbTestAdd(dbTestHeader(), {{ceUuid, kUuid}});
    dbTestLoadItems(cat_,
                    {itemInfo{2, 0, 10, 0, 0, 0, 30000005, 30000005}, itemInfo{3, 0, 10, 0, 0, 0, 30000006, 30000006},
                     itemInfo{4, 0, 10, 0, 0, 0, 30000007, 30000007}},
                    {{2, ieName, "beach.jpg"}, {3, ieName, "dune.jpg"}, {4, ieName, "surf.jpg"}});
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

  // A new storage whose maker made nothing logs nothing about it.
  sfFree();
  fs::remove_all(local_);
  g_defaultsMade = 0;
  logCapture quiet;
  ASSERT_EQ(sfInit(), stOk);
  EXPECT_EQ(g_defaultsCalls, 2);
  EXPECT_FALSE(quiet.has("default smart Folders (re-)created."));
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
  sfCatalogUpdateStarted(Token{tokenKindCatalog, 0, cat_ + 100, tokenNoId, 0});
  sfCatalogReplaced(Token{tokenKindAlbum, 1, u.id2, tokenNoId, 0});
  EXPECT_TRUE(dbRecorder::events().empty());

  // 32773: dropped back to its file; the modification text as the scan gave it.
  sfCatalogReplaced(cat);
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
  sfCatalogUpdateStarted(cat);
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

// ---- editing and moving ----------------------------------------------------------------------------

namespace {

std::string hexOf(const std::string& s) {
  static const char* digits = "0123456789abcdef";
  std::string h;
  for (unsigned char c : s) {
    h += digits[c >> 4];
    h += digits[c & 15];
  }
  return h;
}

// What was put to the user, in order, and the answers scripted for it.
std::vector<std::string> g_shown;
uint16_t g_askAnswer = uiAnswerOk;
std::vector<uint16_t> g_fileExists;  // answered in turn; Skip when none is left

class CollectionEdits : public SmartFolders {
 protected:
  void SetUp() override {
    SmartFolders::SetUp();
    g_shown.clear();
    g_askAnswer = uiAnswerOk;
    g_fileExists.clear();
    uiServices u{};
    u.ask = [](uint32_t id) -> uint16_t {
      g_shown.push_back("ask " + std::to_string(id));
      return g_askAnswer;
    };
    u.beep = [](uint32_t) { g_shown.push_back("beep"); };
    u.showSysError = [](uint32_t, uint32_t verb, const strBlock& path) {
      g_shown.push_back("error " + std::to_string(verb) + " " + strToFileName(path));
    };
    u.showError = [](uint32_t code) { g_shown.push_back("error " + std::to_string(code)); };
    setUiServices(&u);
    uiMessages m{};
    m.couldNotSave = [](uint32_t code, statusCode, const Token*) { g_shown.push_back("message " + std::to_string(code)); };
    setUiMessages(&m);
    sfUiHooks h{};
    h.fileExists = [](const sfFileExistsRequest& r) -> uint16_t {
      g_shown.push_back(std::string("fileExists") + (r.applyToAll ? " all " : " ") + strToFileName(*r.path));
      if (g_fileExists.empty()) return fileExistsSkip;
      const uint16_t a = g_fileExists.front();
      g_fileExists.erase(g_fileExists.begin());
      return a;
    };
    sfSetUiHooks(&h);
    trash_ = std::string(std::getenv("XDG_DATA_HOME")) + "/Trash";
    std::error_code e;
    fs::remove_all(trash_, e);
    initEmpty();
  }
  void TearDown() override {
    sfSetUiHooks(nullptr);
    std::error_code e;
    fs::remove_all(trash_, e);
    SmartFolders::TearDown();
  }

  static strBlock text(const char* s) { return strFromUtf8(s); }
  Token newAlbum(const Token& group, const char* name) {
    strBlock n = text(name);
    const Token t = sfNewAlbum(group, n);
    memFreeDA(&n);
    return t;
  }
  Token newGroup(const Token& parent, const char* name) {
    strBlock n = text(name);
    const Token t = sfNewGroup(parent, n);
    memFreeDA(&n);
    return t;
  }
  Token newSmartFolder(const Token& group, const char* name, bool withQuery) {
    fakeQuery q{7};
    strBlock n = text(name);
    const Token t = sfNewSmartFolder(group, n, withQuery ? reinterpret_cast<findQuery*>(&q) : nullptr);
    memFreeDA(&n);
    return t;
  }
  statusCode setText(const Token& t, uint32_t field, const char* name) {
    strBlock n = text(name);
    const statusCode st = sfSetText(t, field, n);
    memFreeDA(&n);
    return st;
  }
  std::string rel(const Token& t) {
    const std::string p = utf8(sfTokenPath(t));
    return p.compare(0, local_.size(), local_) == 0 ? p.substr(local_.size()) : "outside: " + p;
  }
  Token item(uint32_t id) { return tokenItem(cat_, id); }
  // The record whose name is exactly the text (byName ignores case).
  static Token exactly(const std::string& name) {
    DA all = sfGroupChildren(Token{});
    Token found{};
    for (uint64_t i = 0; i < memCountDA(&all) && found.kind == 0; ++i) {
      const Token t = *static_cast<Token*>(memAtDA(&all, i));
      if (utf8(sfTokenText(t, 101)) == name) found = t;
    }
    memFreeDA(&all);
    return found;
  }
  static int eventCount(uint32_t id) {
    int n = 0;
    for (const auto& e : dbRecorder::events()) n += e.id == id;
    return n;
  }
  // The tree as names, paths and album contents, without ids, sorted.
  std::vector<std::string> dump() {
    std::vector<std::string> out;
    DA all = sfGroupChildren(Token{});
    for (uint64_t i = 0; i < memCountDA(&all); ++i) {
      const Token t = *static_cast<Token*>(memAtDA(&all, i));
      std::string line = std::to_string(t.kind) + " " + rel(t) + " " + utf8(sfTokenText(t, 101));
      if (t.kind == tokenKindAlbum) {
        DA items = sfAlbumItems(t);
        for (uint64_t k = 0; k < memCountDA(&items); ++k) line += " #" + std::to_string(static_cast<Token*>(memAtDA(&items, k))->id3);
        memFreeDA(&items);
      }
      out.push_back(line);
    }
    memFreeDA(&all);
    std::sort(out.begin(), out.end());
    return out;
  }

  const Token albums_ = tokenSpecial(tokenSpecialAlbums);
  const Token smart_ = tokenSpecial(tokenSpecialSmartFolders);
  std::string trash_;
};

TEST_F(CollectionEdits, CreatingObjects) {
  ASSERT_EQ(sfInit(), stOk);
  const Token first = newAlbum(albums_, "Trips");
  const Token second = newAlbum(albums_, "Trips");
  ASSERT_EQ(first.kind, tokenKindAlbum);
  EXPECT_NE(first.id2, second.id2);
  EXPECT_EQ(rel(first), "albums/Trips.album");
  EXPECT_EQ(rel(second), "albums/Trips1.album");
  EXPECT_EQ(utf8(sfTokenText(second, 101)), "Trips");
  EXPECT_EQ(utf8(sfTokenText(second, 1)), "Trips (0) *");  // empty and not written yet
  EXPECT_TRUE(fs::exists(local_ + "albums/Trips1.album"));
  EXPECT_EQ(fs::file_size(local_ + "albums/Trips1.album"), 0u);
  const Token odd = newAlbum(albums_, "a/b:c*d?");
  EXPECT_EQ(rel(odd), "albums/a_b_c_d_.album");
  EXPECT_EQ(utf8(sfTokenText(odd, 101)), "a/b:c*d?");

  // Groups: from an album into the album's group; from a catalog not at all.
  const Token g = newGroup(albums_, "Far:Away");
  ASSERT_EQ(g.kind, tokenKindAlbumGroup);
  EXPECT_EQ(rel(g), "albums/Far_Away/");
  const Token inG = newAlbum(g, "Inner");
  const Token beside = newGroup(inG, "Beside");
  EXPECT_EQ(sfParentGroupId(beside), g.id1);
  EXPECT_EQ(rel(beside), "albums/Far_Away/Beside/");
  EXPECT_EQ(newGroup(Token{tokenKindCatalog, 0, cat_, tokenNoId, 0}, "No").kind, 0);
  const Token sg = newGroup(smart_, "Queries");
  EXPECT_EQ(sg.kind, tokenKindSmartGroup);

  // Smart folders: a taken name is numbered in the table too; a query is written at once.
  put("smartFolders/Recent.query", kQuery);
  const Token recent = newSmartFolder(smart_, "Recent", true);
  EXPECT_EQ(utf8(sfTokenText(recent, 101)), "Recent1");
  EXPECT_EQ(g_writes.load(), 1);
  EXPECT_NE(testenv::readFile(local_ + "smartFolders/Recent1.query").find("<TilvanQuery>"), std::string::npos);
  const Token bare = newSmartFolder(sg, "Bare", false);
  EXPECT_EQ(rel(bare), "smartFolders/Queries/Bare.query");
  EXPECT_EQ(fs::file_size(local_ + "smartFolders/Queries/Bare.query"), 0u);
  EXPECT_EQ(sfSaveChanged(), 0u);  // no query: nothing written
  EXPECT_EQ(fs::file_size(local_ + "smartFolders/Queries/Bare.query"), 0u);

  // A creation that fails leaves no record: a regular file where the group's folder should be.
  fs::remove(local_ + "albums/Far_Away/Beside");
  testenv::writeFile(local_ + "albums/Far_Away/Beside", "x");
  const uint64_t before = sfCount(tokenKindAlbum);
  EXPECT_EQ(newAlbum(beside, "Lost").kind, 0);
  EXPECT_EQ(newGroup(beside, "Lost").kind, 0);
  EXPECT_EQ(sfCount(tokenKindAlbum), before);
  EXPECT_EQ(sfFindToken(strFromView(u"Lost", true)).kind, 0);
  for (const char* name : {"", ".", ".."}) {
    strBlock n = text(name);
    EXPECT_EQ(sfCreateFile(inG, &n, true), stInvalid) << name;
    memFreeDA(&n);
  }
}

TEST_F(CollectionEdits, Renaming) {
  const std::string entries = [&] {
    std::string e;
    for (const char* id : {"2", "3", "4"})
      e += std::string("<item>\n<uuid>") + kUuid + "</uuid>\n<itemID>" + id + "</itemID>\n</item>\n";
    return e;
  }();
  put("albums/Three.album", albumText("Three", "3", entries));
  put("albums/G/x.album", albumText("x", "0"));
  put("albums/H/.keep", "");
  ASSERT_EQ(sfInit(), stOk);
  const Token three = byName(u"Three (3)");
  const Token g = byName(u"G");
  const Token x = byName(u"x (0)");
  ASSERT_EQ(g.kind, tokenKindAlbumGroup);

  // Refusals and the taken name.
  struct row {
    Token t;
    uint32_t field;
    const char* name;
    statusCode result;
  };
  const row refused[] = {
      {albums_, 1, "Root", stFail},      {smart_, 1, "Root", stFail},  {g, 1, "", stFail},
      {g, 77, "Other", stFail},          {g, 1, "H", 1},               {Token{tokenKindAlbum, 1, 9999, tokenNoId, 0}, 1, "N", stFail},
      {tokenSpecial(tokenSpecialQuickFind), 1, "Q", stFail},            {three, 1, "", stFail},
  };
  for (const row& r : refused) EXPECT_EQ(setText(r.t, r.field, r.name), r.result) << r.name;
  EXPECT_EQ(g_shown, std::vector<std::string>{"beep"});
  EXPECT_TRUE(fs::is_directory(local_ + "albums/G"));

  // A group: its folder moves, the paths below it follow; a change of case is a plain rename.
  EXPECT_EQ(setText(g, 1, "Gee/1"), stOk);
  EXPECT_EQ(rel(x), "albums/Gee_1/x.album");
  EXPECT_TRUE(fs::exists(local_ + "albums/Gee_1/x.album"));
  EXPECT_EQ(setText(g, 5, "gee_1"), stOk);
  EXPECT_EQ(rel(x), "albums/gee_1/x.album");

  // An album not loaded: the file moves and gets its new name, the items stay.
  EXPECT_EQ(setText(three, 1, "Trips & <More>"), stOk);
  EXPECT_FALSE(sfAlbumIsLoaded(three));
  EXPECT_EQ(rel(three), "albums/Trips & _More_.album");
  EXPECT_EQ(utf8(sfTokenText(three, 1)), "Trips & <More> (3)");  // not marked changed
  EXPECT_EQ(sfSaveChanged(), 0u);
  std::string out;
  ASSERT_EQ(testenv::run({ORV_PYTHON, ORV_ALBUM_READER, local_ + "albums/Trips & _More_.album"}, &out), 0);
  EXPECT_NE(out.find("albumName=" + hexOf("Trips & <More>") + "\n"), std::string::npos) << out;
  size_t entriesRead = 0;
  for (size_t at = out.find("\nitem="); at != std::string::npos; at = out.find("\nitem=", at + 1)) ++entriesRead;
  EXPECT_EQ(entriesRead, 3u) << out;
  DA items = sfAlbumItems(three);
  EXPECT_EQ(memCountDA(&items), 3u);
  memFreeDA(&items);
  // Only the case changes: the same file, no number.
  EXPECT_EQ(setText(three, 5, "trips & _more_"), stOk);
  EXPECT_EQ(rel(three), "albums/trips & _more_.album");

  // A file that is missing: the new name is taken, the file written at the next write-back.
  const Token lost = newAlbum(albums_, "Lost");
  fs::remove(local_ + "albums/Lost.album");
  EXPECT_EQ(setText(lost, 1, "Found"), stOk);
  EXPECT_EQ(rel(lost), "albums/Found.album");
  EXPECT_EQ(sfSaveChanged(), 0u);
  EXPECT_TRUE(fs::exists(local_ + "albums/Found.album"));

  // Smart folders whose file is missing: a changed one is written under the new name at once.
  const Token changed = newSmartFolder(smart_, "C", true);
  const Token plain = newSmartFolder(smart_, "P", false);
  fs::remove(local_ + "smartFolders/C.query");
  fs::remove(local_ + "smartFolders/P.query");
  fakeQuery q{9};
  ASSERT_EQ(sfSetQuery(changed, reinterpret_cast<findQuery*>(&q)), stOk);
  EXPECT_EQ(setText(changed, 1, "C2"), stOk);
  EXPECT_TRUE(fs::exists(local_ + "smartFolders/C2.query"));
  EXPECT_EQ(setText(plain, 1, "P2"), stOk);
  EXPECT_EQ(utf8(sfTokenText(plain, 101)), "P2");
  EXPECT_FALSE(fs::exists(local_ + "smartFolders/P2.query"));
  EXPECT_EQ(sfSetQuery(Token{tokenKindSmartFolder, 2, 9999, tokenNoId, 0}, nullptr), stNotFound);
}


TEST_F(CollectionEdits, DeletingGroupsAndObjects) {
  put("albums/Strays/kept.album", albumText("Kept", "0"));
  put("albums/Strays/gone.album", albumText("Gone", "0"));
  put("albums/Strays/notes.txt", "mine");
  put("albums/Deep/a.album", albumText("A", "0"));
  put("albums/Deep/Sub/b.album", albumText("B", "0"));
  put("albums/Deep/Sub/Subber/OrvistoQuickLaunchCache.hlvqlc", "cache");  // the program's own file
  put("smartFolders/Deep/q.query", kQuery);
  put("albums/Empty/.hidden", "");
  ASSERT_EQ(sfInit(), stOk);
  fs::remove(local_ + "albums/Strays/gone.album");  // a child whose file is missing hides no stray
  fs::remove(local_ + "albums/Empty/.hidden");
  const Token strays = byName(u"Strays");
  const Token deep = sfFindToken(strFromView(u"albums/Deep/", true));
  const Token sub = byName(u"Sub");
  const Token empty = byName(u"Empty");
  ASSERT_EQ(deep.kind, tokenKindAlbumGroup);

  // Refused: the fixed groups, and a folder holding what is no child's; nothing changes.
  EXPECT_EQ(sfDeleteGroup(sfGroupAlbums, true, true), stFail);
  EXPECT_EQ(sfDeleteGroup(5, true, true), stFail);
  dbRecorder::events().clear();
  EXPECT_EQ(sfDeleteToken(strays), stFail);
  EXPECT_EQ(g_shown, std::vector<std::string>{"message 22020"});
  EXPECT_TRUE(fs::exists(local_ + "albums/Strays/kept.album"));
  EXPECT_EQ(byName(u"Kept (0)").kind, tokenKindAlbum);
  // A stray in a sub-folder refuses the whole deletion before anything goes.
  put("albums/Deep/Sub/stray.jpg", "x");
  g_shown.clear();
  EXPECT_EQ(sfDeleteToken(deep), stFail);
  EXPECT_EQ(g_shown, std::vector<std::string>{"message 22020"});
  EXPECT_TRUE(fs::exists(local_ + "albums/Deep/a.album"));
  fs::remove(local_ + "albums/Deep/Sub/stray.jpg");

  // Cancel changes nothing; OK asks once and takes the sub-groups along, into the trash.
  g_shown.clear();
  g_askAnswer = uiAnswerCancel;
  EXPECT_EQ(sfDeleteToken(deep), stFail);
  EXPECT_EQ(g_shown, std::vector<std::string>{"ask 24009"});
  EXPECT_TRUE(fs::exists(local_ + "albums/Deep/Sub/b.album"));
  EXPECT_TRUE(dbRecorder::events().empty());
  g_shown.clear();
  g_askAnswer = uiAnswerOk;
  EXPECT_EQ(sfDeleteToken(deep), stOk);
  EXPECT_EQ(g_shown, std::vector<std::string>{"ask 24009"});
  EXPECT_FALSE(fs::exists(local_ + "albums/Deep"));
  EXPECT_TRUE(fs::exists(trash_ + "/files/a.album"));
  EXPECT_TRUE(fs::exists(trash_ + "/info/a.album.trashinfo"));
  EXPECT_TRUE(fs::exists(trash_ + "/files/b.album"));
  EXPECT_EQ(sfFindToken(strFromView(u"albums/Deep/", true)).kind, 0);
  EXPECT_EQ(byName(u"Sub").kind, 0);
  EXPECT_EQ(byName(u"B (0)").kind, 0);
  EXPECT_EQ(eventCount(appEventObjectRemoved), 5);  // a, b, Subber, Sub, Deep
  EXPECT_EQ(dbRecorder::events().back().token.id1, deep.id1);
  EXPECT_EQ(byName(u"q").kind, tokenKindSmartFolder);  // the smart-folder group of the same name stays
  (void)sub;
  // An empty group goes without a question.
  g_shown.clear();
  EXPECT_EQ(sfDeleteToken(empty), stOk);
  EXPECT_TRUE(g_shown.empty());
  EXPECT_FALSE(fs::exists(local_ + "albums/Empty"));

  // The trash refuses: the album and its record stay, the error is shown, nothing is announced.
  const Token kept = byName(u"Kept (0)");
  fs::remove_all(trash_);
  testenv::writeFile(trash_, "not a folder");
  dbRecorder::events().clear();
  g_shown.clear();
  EXPECT_NE(sfDeleteToken(kept), stOk);
  EXPECT_TRUE(fs::exists(local_ + "albums/Strays/kept.album"));
  EXPECT_EQ(byName(u"Kept (0)").kind, tokenKindAlbum);
  EXPECT_EQ(eventCount(appEventObjectRemoved), 0);
  ASSERT_EQ(g_shown.size(), 1u);
  EXPECT_EQ(g_shown[0], "error " + std::to_string(verbMoving) + " " + local_ + "albums/Strays/kept.album");
  fs::remove(trash_);

  // A list goes on after a failure and gives the last status; a missing file counts as deleted.
  const Token gone = byName(u"Gone (0)");
  DA list{};
  memInitDA(&list, sizeof(Token), 4, false);
  const Token none{tokenKindAlbum, 1, 9999, tokenNoId, 0};
  for (const Token& t : {kept, none, gone}) memAppendDA(&list, &t);
  EXPECT_EQ(sfDeleteTokens(Token{}, &list), stOk);
  EXPECT_EQ(byName(u"Kept (0)").kind, 0);
  EXPECT_EQ(byName(u"Gone (0)").kind, 0);
  EXPECT_EQ(eventCount(appEventObjectRemoved), 2);
  memFreeDA(&list);
  EXPECT_EQ(sfDeleteToken(Token{tokenKindCatalog, 0, cat_, tokenNoId, 0}), stFail);
}

TEST_F(CollectionEdits, Importing) {
  const std::string outside = testenv::freshDir("import");
  testenv::writeFile(outside + "/Holiday.album", albumText("Holiday", "0"));
  testenv::writeFile(outside + "/Found.query", kQuery);
  testenv::writeFile(outside + "/Fake.query", "<Other/>");
  ASSERT_EQ(sfInit(), stOk);
  auto import = [](const std::string& path) {
    strBlock p = strFromFileName(path);
    const Token t = sfImportFile(p);
    memFreeDA(&p);
    return t;
  };
  dbRecorder::events().clear();
  const Token holiday = import(outside + "/Holiday.album");
  EXPECT_EQ(holiday.kind, tokenKindAlbum);
  EXPECT_EQ(sfParentGroupId(holiday), sfGroupAlbums);
  EXPECT_EQ(rel(holiday), "albums/Holiday.album");
  const Token found = import(outside + "/Found.query");
  EXPECT_EQ(sfParentGroupId(found), sfGroupSmartFolders);
  EXPECT_EQ(eventCount(appEventObjectAdded), 2);
  EXPECT_EQ(dbRecorder::events().back().token.id2, found.id2);

  // A name taken in the root: nothing copied over it; other refusals.
  testenv::writeFile(outside + "/Holiday.album", albumText("Other", "0"));
  EXPECT_EQ(import(outside + "/Holiday.album").kind, 0);
  EXPECT_NE(testenv::readFile(local_ + "albums/Holiday.album").find("Holiday"), std::string::npos);
  for (const std::string& p : {outside + "/Fake.query", outside + "/", outside + "/..", outside + "/x.ALBUM"})
    EXPECT_EQ(import(p).kind, 0) << p;
  EXPECT_FALSE(fs::exists(local_ + "smartFolders/Fake.query"));
  EXPECT_EQ(eventCount(appEventObjectAdded), 2);
}

TEST_F(CollectionEdits, MovingRefusals) {
  put("albums/A/a.album", albumText("a", "0"));
  put("albums/A/Sub/s.album", albumText("s", "0"));
  put("smartFolders/Q/q.query", kQuery);
  ASSERT_EQ(sfInit(), stOk);
  const Token a = byName(u"A"), sub = byName(u"Sub"), q = byName(u"Q");
  const Token album = byName(u"a (0)"), smartFolder = byName(u"q");
  logCapture log;
  struct row {
    Token t, target;
    const char* why;
  };
  const row rows[] = {
      {album, a, "already there"},
      {sub, a, "onto its own parent"},
      {a, a, "onto itself"},
      {a, sub, "into its own sub-group"},
      {album, q, "an album into a smart-folder group"},
      {smartFolder, a, "a smart folder into an album group"},
      {albums_, a, "a root"},
      {Token{tokenKindCatalog, 0, cat_, tokenNoId, 0}, a, "a catalog"},
      {album, Token{tokenKindAlbumGroup, 999, tokenNoId, tokenNoId, 0}, "a missing group"},
  };
  for (const row& r : rows) {
    uint16_t answer = 0;
    EXPECT_EQ(sfMoveToken(r.t, r.target, false, &answer), stFail) << r.why;
  }
  EXPECT_EQ(log.count("token not moved. target invalid!"), 1u);
  EXPECT_TRUE(g_shown.empty());
  EXPECT_TRUE(fs::exists(local_ + "albums/A/Sub/s.album"));
  EXPECT_EQ(rel(sub), "albums/A/Sub/");
}

TEST_F(CollectionEdits, MovingWithTheFileExistsChoices) {
  for (const char* n : {"one", "two", "three"}) {
    put(std::string("albums/From/") + n + ".album", albumText(n, "0"));
    put(std::string("albums/To/") + n + ".album", albumText(std::string("old ") + n, "0"));
  }
  put("albums/From/Trips.album", albumText("Trips", "0"));
  put("albums/To/Trips.album", albumText("To Trips", "0"));
  put("albums/To/trips.album", albumText("to trips", "0"));
  put("albums/Other/one.album", albumText("other one", "0"));
  ASSERT_EQ(sfInit(), stOk);
  const Token to = byName(u"To");
  auto listOf = [](std::initializer_list<Token> tokens) {
    DA l{};
    memInitDA(&l, sizeof(Token), 4, false);
    for (const Token& t : tokens) memAppendDA(&l, &t);
    return l;
  };
  const Token one = byName(u"one (0)"), two = byName(u"two (0)"), three = byName(u"three (0)");

  // Cancel at the second conflict: the first one moved, the list holds only it.
  const Token otherOne = byName(u"other one (0)");
  DA l = listOf({two, otherOne, three});
  g_fileExists = {fileExistsRename, fileExistsCancel};
  EXPECT_EQ(sfMoveTokens(Token{}, &l, to, false), stOk);
  ASSERT_EQ(memCountDA(&l), 1u);
  EXPECT_EQ(static_cast<Token*>(memAtDA(&l, 0))->id2, two.id2);
  EXPECT_EQ(rel(two), "albums/To/two1.album");
  EXPECT_EQ(rel(otherOne), "albums/Other/one.album");
  EXPECT_EQ(g_shown.size(), 2u);
  memFreeDA(&l);

  // Three onto taken names, Rename with Apply to All: asked once, all renamed.
  g_shown.clear();
  const Token back = byName(u"From");
  l = listOf({two});
  EXPECT_EQ(sfMoveTokens(Token{}, &l, back, false), stOk);
  memFreeDA(&l);
  l = listOf({one, two, three});
  g_fileExists = {fileExistsRenameAll};
  logCapture log;
  EXPECT_EQ(sfMoveTokens(Token{}, &l, to, true), stOk);
  EXPECT_EQ(log.count("copying 3 tokens to "), 1u);
  EXPECT_EQ(g_shown, std::vector<std::string>{"fileExists all " + local_ + "albums/To/one.album"});
  EXPECT_EQ(memCountDA(&l), 3u);
  memFreeDA(&l);
  EXPECT_EQ(rel(one), "albums/To/one1.album");
  EXPECT_EQ(rel(three), "albums/To/three1.album");
  EXPECT_EQ(utf8(sfTokenText(one, 101)), "one");
  EXPECT_EQ(sfParentGroupId(three), to.id1);

  // A single Skip: no Apply to All, -1, and the list emptied.
  g_shown.clear();
  l = listOf({otherOne});
  g_fileExists = {fileExistsSkip};
  EXPECT_EQ(sfMoveTokens(Token{}, &l, to, false), stFail);
  EXPECT_EQ(g_shown, std::vector<std::string>{"fileExists " + local_ + "albums/To/one.album"});
  EXPECT_EQ(memCountDA(&l), 0u);
  memFreeDA(&l);
  EXPECT_EQ(rel(otherOne), "albums/Other/one.album");

  // A move that fails after Rename: name, file and group as they were.
  fs::remove(local_ + "albums/Other/one.album");
  g_fileExists = {fileExistsRename};
  uint16_t answer = 0;
  EXPECT_NE(sfMoveToken(otherOne, to, false, &answer), stOk);
  EXPECT_EQ(answer, fileExistsRename);
  EXPECT_EQ(rel(otherOne), "albums/Other/one.album");
  EXPECT_EQ(utf8(sfTokenText(otherOne, 5)), "one.album");

  // Replace takes out the object at exactly that path, not the one that differs by case.
  const Token trips = exactly("Trips");
  const Token lower = exactly("to trips");
  ASSERT_EQ(rel(lower), "albums/To/trips.album");
  g_fileExists = {fileExistsReplace};
  answer = 0;
  dbRecorder::events().clear();
  EXPECT_EQ(sfMoveToken(trips, to, false, &answer), stOk);
  EXPECT_EQ(rel(trips), "albums/To/Trips.album");
  EXPECT_NE(testenv::readFile(local_ + "albums/To/Trips.album").find("<albumName>Trips<"), std::string::npos);
  EXPECT_EQ(exactly("To Trips").kind, 0);
  EXPECT_EQ(exactly("to trips").id2, lower.id2);
  EXPECT_TRUE(fs::exists(local_ + "albums/To/trips.album"));
  EXPECT_EQ(eventCount(appEventObjectRemoved), 1);
  EXPECT_TRUE(fs::exists(trash_ + "/files/Trips.album"));
}

TEST_F(CollectionEdits, MovingAGroupTakesItsObjectsAlong) {
  put("albums/G/Inner/i.album", albumText("i", "0"));
  put("albums/G/g.album", albumText("g", "0"));
  put("albums/Target/t.album", albumText("t", "0"));
  ASSERT_EQ(sfInit(), stOk);
  const Token g = byName(u"G"), inner = byName(u"Inner"), i = byName(u"i (0)"), target = byName(u"Target");
  EXPECT_EQ(sfMoveTokens(g, nullptr, target, false), stOk);
  EXPECT_FALSE(fs::exists(local_ + "albums/G"));
  EXPECT_EQ(rel(byName(u"G")), "albums/Target/G/");
  EXPECT_EQ(byName(u"G").id1, g.id1);
  EXPECT_EQ(byName(u"i (0)").id2, i.id2);
  EXPECT_EQ(sfParentGroupId(i), inner.id1);
  EXPECT_EQ(rel(i), "albums/Target/G/Inner/i.album");
  EXPECT_TRUE(fs::exists(local_ + "albums/Target/G/Inner/i.album"));
  // And back to the root: the list form with one token.
  DA l{};
  memInitDA(&l, sizeof(Token), 2, false);
  memAppendDA(&l, &g);
  EXPECT_EQ(sfMoveTokens(Token{}, &l, albums_, false), stOk);
  EXPECT_EQ(memCountDA(&l), 1u);
  memFreeDA(&l);
  EXPECT_EQ(rel(i), "albums/G/Inner/i.album");
  DA emptyList{};
  memInitDA(&emptyList, sizeof(Token), 2, false);
  EXPECT_EQ(sfMoveTokens(Token{}, &emptyList, target, false), 13);
  memFreeDA(&emptyList);
}

TEST_F(CollectionEdits, AlbumContents) {
  const std::string entry = std::string("<item>\n<uuid>") + kUuid + "</uuid>\n<itemID>2</itemID>\n</item>\n";
  const std::string cut = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VeskoraAlbum>\n<albumName>Cut</albumName>\n"
                          "<numItems>1</numItems>\n" + entry;  // the end tag was lost
  const std::string cutFile = put("albums/Cut.album", cut);
  put("albums/Empty.album", "");
  put("albums/One.album", albumText("One", "1", entry));
  ASSERT_EQ(sfInit(), stOk);
  const Token cutAlbum = sfFindToken(strFromView(u"albums/Cut.album", true));
  const Token empty = sfFindToken(strFromView(u"albums/Empty.album", true));
  const Token one = byName(u"One (1)");
  ASSERT_EQ(cutAlbum.kind, tokenKindAlbum);

  // A file that gives no list is left alone.
  EXPECT_EQ(sfAlbumAddItem(cutAlbum, item(3)), stInvalid);
  DA l{};
  memInitDA(&l, sizeof(Token), 4, false);
  for (uint32_t id : {3u, 3u, 4u}) {
    const Token t = item(id);
    memAppendDA(&l, &t);
  }
  const Token catalog{tokenKindCatalog, 0, cat_, tokenNoId, 0};
  memAppendDA(&l, &catalog);
  EXPECT_EQ(sfAlbumAddTokens(cutAlbum, &l), stInvalid);
  EXPECT_EQ(sfAlbumRemoveToken(cutAlbum, item(2)), stInvalid);
  EXPECT_EQ(sfSaveChanged(), 0u);
  EXPECT_EQ(testenv::readFile(cutFile), cut);

  // An empty file is an empty album; doubles are passed over by the list form only; a catalog is no item.
  EXPECT_EQ(sfAlbumAddTokens(empty, &l), stOk);
  EXPECT_EQ(sfAlbumItemCount(empty), 2);
  EXPECT_EQ(sfAlbumAddItem(empty, item(3)), stOk);
  EXPECT_EQ(sfAlbumItemCount(empty), 3);
  EXPECT_EQ(sfAlbumAddItem(empty, catalog), stFail);
  EXPECT_EQ(sfAlbumItemIndex(empty, item(4)), 1);
  EXPECT_EQ(sfAlbumItemIndex(empty, item(2)), -1);
  memFreeDA(&l);

  // Removing: what is not there changes nothing; what is there marks the album changed.
  EXPECT_EQ(sfAlbumRemoveToken(one, item(4)), stFail);
  EXPECT_EQ(utf8(sfTokenText(one, 1)), "One (1)");
  EXPECT_EQ(sfAlbumRemoveToken(one, item(2)), stOk);
  EXPECT_EQ(utf8(sfTokenText(one, 1)), "One (0) *");
  EXPECT_EQ(sfAlbumRemoveToken(Token{tokenKindAlbum, 1, 9999, tokenNoId, 0}, item(2)), stFail);
  EXPECT_EQ(sfAlbumAddTokens(Token{tokenKindAlbum, 1, 9999, tokenNoId, 0}, nullptr), stOk);
  EXPECT_EQ(sfSaveChanged(), 0u);
  EXPECT_EQ(testenv::readFile(local_ + "albums/One.album").find("<item>"), std::string::npos);
}

TEST_F(CollectionEdits, TheStorageReadsBackAsEdited) {
  ASSERT_EQ(sfInit(), stOk);
  const Token trips = newAlbum(albums_, "Trips");
  newAlbum(albums_, "Trips");
  const Token g = newGroup(albums_, "Group:1");
  const Token inner = newAlbum(g, "Inner/Name");
  const Token sg = newGroup(smart_, "Smart");
  newSmartFolder(sg, "Recent*", true);
  const Token moved = newSmartFolder(smart_, "Moved", true);
  for (uint32_t id : {2u, 3u}) sfAlbumAddItem(inner, item(id));
  sfAlbumAddItem(trips, item(4));
  ASSERT_EQ(sfMoveToken(moved, sg, false, nullptr), stOk);
  ASSERT_EQ(setText(g, 1, "Group 2"), stOk);
  ASSERT_EQ(setText(trips, 1, "Far Trips"), stOk);
  const std::vector<std::string> before = dump();
  for (const std::string& line : before) EXPECT_EQ(line.find("outside"), std::string::npos) << line;
  EXPECT_EQ(local_.compare(0, testenv::root().size(), testenv::root()), 0);
  EXPECT_EQ(sfSaveChanged(), 0u);
  sfFree();
  ASSERT_EQ(sfInit(), stOk);
  EXPECT_EQ(dump(), before);
}

}  // namespace

// ---- the default smart folders ----------------------------------------------------------------------

#include "golden.h"
#include "search/queryEngine.h"

namespace {

// The search engine's query files and a clock set to 2026-03-14 09:30 for
// the relative dates.
class DefaultSmartFolders : public CollectionEdits {
 protected:
  void SetUp() override {
    CollectionEdits::SetUp();
    sfQueryHooks q{};
    q.readFile = [](const strBlock& path) { return queryReadXML(path, 0); };
    q.writeFile = [](const findQuery* f, const strBlock& path) { return queryWriteXML(f, path); };
    q.freeQuery = [](findQuery* f) { queryFree(f, 1); };
    q.copyQuery = findQueryNew;
    q.fromConditions = queryFromConditions;
    sfSetQueryHooks(&q);
    queryHooks clock{};
    clock.localNow = [] { return cnvFields2RwTime(2026, 3, 14, 9, 30, 0); };
    setQueryHooks(&clock);
    sfSetDefaultSmartFoldersEntry(sfMakeDefaultSmartFolders);
  }
  void TearDown() override {
    setQueryHooks(nullptr);
    CollectionEdits::TearDown();
  }
  // The nine files in their order, each in a section of its own.
  std::string files() const {
    std::string out;
    const sfDefaultList d = sfDefaultSmartFolders();
    for (uint32_t i = 0; i < d.count; ++i) {
      strBlock name = strFromResource(d.folders[i].nameString);
      const std::string n = strViewToUtf8(strView(name));
      memFreeDA(&name);
      out += "[" + n + "]\n" + testenv::readFile(local_ + "smartFolders/" + n + ".query");
    }
    return out;
  }
};

}  // namespace

// A first start makes the nine in the empty storage, ids 34 to 42, each
// announced; the command makes again only those whose file is gone, and a
// file of a default's name, the user's own, stays as it is. Across a quit
// and a restart the nine are read back with their queries.
TEST_F(DefaultSmartFolders, NineOnAFirstStartAndOnlyTheMissingOnesAgain) {
  sfFree();
  fs::remove_all(local_);
  sfSetStorageMode(sfStorageAuto);
  const int added = eventCount(appEventObjectAdded);
  ASSERT_EQ(sfInit(), stOk);
  EXPECT_EQ(eventCount(appEventObjectAdded) - added, 9);
  const sfDefaultList d = sfDefaultSmartFolders();
  ASSERT_EQ(d.count, 9u);
  std::vector<uint32_t> ids;
  for (uint32_t i = 0; i < d.count; ++i) {
    const Token t = sfFindToken(strFromResource(d.folders[i].nameString, false, true));
    EXPECT_EQ(t.kind, tokenKindSmartFolder) << i;
    ids.push_back(t.id2);
    findQuery* q = sfSmartFolderQuery(t);
    ASSERT_NE(q, nullptr) << i;
    EXPECT_EQ(q->rowCount, d.folders[i].count) << i;
    EXPECT_EQ(q->isAND, d.folders[i].isAND ? 1 : 0) << i;
  }
  EXPECT_EQ(ids, (std::vector<uint32_t>{34, 35, 36, 37, 38, 39, 40, 41, 42}));
  testenv::expectGolden(files(), std::string(ORV_TEST_SOURCE_DIR) + "/defaultSmartFolders.golden");

  // The user deletes Music and rewrites Photos; a folder named "Units" stands for a file.
  fs::remove(local_ + "smartFolders/Music.query");
  const std::string mine = testenv::readFile(local_ + "smartFolders/Videos.query") + "<!-- mine -->\n";
  testenv::writeFile(local_ + "smartFolders/Photos.query", mine);
  fs::remove(local_ + "smartFolders/Units.query");
  fs::create_directory(local_ + "smartFolders/Units.query");
  sfFree();
  ASSERT_EQ(sfInit(), stOk);  // not a new storage: nothing made
  EXPECT_FALSE(fs::exists(local_ + "smartFolders/Music.query"));
  EXPECT_EQ(sfCreateDefaultSmartFolders(), 1u);
  EXPECT_TRUE(fs::exists(local_ + "smartFolders/Music.query"));
  EXPECT_EQ(testenv::readFile(local_ + "smartFolders/Photos.query"), mine);
  EXPECT_TRUE(fs::is_directory(local_ + "smartFolders/Units.query"));

  // A quit and a restart: the queries read back from their files.
  sfFree();
  ASSERT_EQ(sfInit(), stOk);
  findQuery* geo = sfSmartFolderQuery(byName(u"Geotagged"));
  ASSERT_NE(geo, nullptr);
  ASSERT_EQ(geo->rowCount, 1u);
  const auto* row = static_cast<const findCriterion*>(static_cast<const void*>(geo->rows.data));
  EXPECT_EQ(row->kind, faExif);
  EXPECT_EQ(row->op, 36);
  findQuery* music = sfSmartFolderQuery(byName(u"Music"));
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(music->rowCount, 2u);
}

// ---- the default smart folders over scanned files ------------------------------------------------

#include <ctime>

#include "generator/fnkOptions.h"
#include "scannedCatalogs.h"
#include "search/findEngine.h"
#include "search/findHitNames_test.h"
#include "startup/programStart.h"

namespace {

// The lines a program writes (its standard output).
std::vector<std::string> outputLines(std::vector<std::string> argv) {
  std::string text;
  testenv::run(std::move(argv), &text);
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = std::min(text.find('\n', at), text.size());
    if (end > at) lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The names of the items that the query finds in every catalog.
std::vector<std::string> foundNames(const findQuery& q) {
  std::atomic<uint8_t> cancel{0};
  findQuery* copy = findQueryNew(&q);
  findContext r{};
  r.mode = scopeAll;
  r.isAND = copy->isAND;
  r.windowId = 77;
  r.cancel = &cancel;
  r.criteria = copy->rows;
  copy->rows = DA{};
  queryFree(copy, 1);
  const uint32_t id = fndeRegisterFindCtx(&r);
  EXPECT_EQ(fndeFindThread(id), 0);
  std::vector<std::string> names = fndeTestHitNames(id);
  fndeEmptyFindCtx(id);
  std::sort(names.begin(), names.end());
  return names;
}

// What only one side of a comparison holds, for the failure's text.
std::string onlyOnOneSide(const std::vector<std::string>& ours, const std::vector<std::string>& theirs) {
  std::vector<std::string> a, b;
  std::set_difference(ours.begin(), ours.end(), theirs.begin(), theirs.end(), std::back_inserter(a));
  std::set_difference(theirs.begin(), theirs.end(), ours.begin(), ours.end(), std::back_inserter(b));
  std::string out = "found only here:";
  for (const std::string& n : a) out += " " + n;
  out += "; only by the reference:";
  for (const std::string& n : b) out += " " + n;
  return out;
}

rwTime g_now = 0;

}  // namespace

// The nine default smart folders, as the maker builds them, over the
// pictures, the film and the song of a scanned folder and the corpus's
// camera files: each finds exactly what exiftool's values (the files' birth
// times for the days of creation) and a set clock select (skipped without
// exiftool, ImageMagick or the corpus).
TEST(DefaultSmartFoldersFind, WhatExiftoolAndASetClockSelect) {
  const std::string corpus = testenv::corpusDir() + "/exif-samples";
  if (!fs::is_directory(corpus) || !testenv::haveTool("exiftool") || !testenv::haveTool("convert") ||
      !testenv::haveTool("ffmpeg"))
    GTEST_SKIP() << "no corpus, exiftool, ImageMagick or ffmpeg";
  scannedCatalogs cats;
  programRegister(programKind::orvisto);
  const std::string made = testenv::freshDir("defaults") + "/volume";
  fs::create_directories(made);
  // The set clock: 14 March 2026, 09:30.
  const struct {
    const char* name;
    const char* source;
    std::vector<std::string> tags;
  } pictures[] = {
      {"onThisDay.jpg", "640x480", {"-DateTimeOriginal=2019:03:14 18:00:00", "-XMP:Rating=5"}},
      {"today.JPG", "480x640", {"-DateTimeOriginal=2026:03:14 08:00:00", "-FNumber=4"}},
      {"recent.jpeg", "800x600", {"-DateTimeOriginal=2026:02:20 10:00:00", "-ExposureTime=1/250"}},
      {"monthAgo.jpg", "800x600", {"-DateTimeOriginal=2026:02:10 23:00:00", "-FocalLength=35"}},
      {"tomorrow.tiff", "300x200", {"-DateTimeOriginal=2026:03:15 00:30:00"}},
      {"placed.jpg", "320x240",
       {"-GPSLatitude=0.5", "-GPSLatitudeRef=N", "-GPSLongitude=0", "-GPSLongitudeRef=E", "-XMP:Rating=2"}},
      {"noise.png", "3200x1000", {}},
      {"TomCat-night.png", "3200x1000", {}},
  };
  for (const auto& p : pictures) {
    const std::string path = made + "/" + p.name;
    const bool big = std::string(p.source) == "3200x1000";  // over 7 MB: noise does not compress
    ASSERT_EQ(testenv::run({"convert", "-size", p.source, big ? "xc:" : "plasma:fractal", big ? "+noise" : "-quality",
                            big ? "Random" : "90", path}),
              0)
        << p.name;
    if (!p.tags.empty()) {
      std::vector<std::string> argv{"exiftool", "-q", "-q", "-overwrite_original"};
      argv.insert(argv.end(), p.tags.begin(), p.tags.end());
      argv.push_back(path);
      ASSERT_EQ(testenv::run(argv), 0) << p.name;
    }
  }
  ASSERT_GT(fs::file_size(made + "/noise.png"), 7340032u);
  ASSERT_EQ(testenv::run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=duration=1:size=160x120:rate=10",
                          made + "/clip.mp4"}),
            0);
  ASSERT_EQ(testenv::run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=1", made + "/song.mp3"}), 0);
  ASSERT_NE(cats.scanFolder(made, 0), 0u);
  ASSERT_NE(cats.scanFolder(corpus, 0), 0u);

  const auto exiftool = [&](const std::string& condition) {
    return outputLines({"exiftool", "-q", "-q", "-n", "-r", "-if", condition, "-p", "$FileName", made, corpus});
  };
  // The files and folders born in [the clock's day - days, the day after
  // it), local time.
  const auto bornWithin = [&](int year, int month, int day, int days) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_isdst = -1;
    const std::time_t dayStart = std::mktime(&t);
    std::vector<std::string> names;
    for (const std::string& line :
         outputLines({"find", made, corpus, "-mindepth", "1", "-exec", "stat", "-c", "%W %n", "{}", "+"})) {
      const double born = std::atof(line.c_str());
      if (born >= double(dayStart) - days * 86400.0 && born < double(dayStart) + 86400.0)
        names.push_back(fs::path(line.substr(line.find(' ') + 1)).filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  // The folders below the roots whose files hold fewer bytes than the
  // size row's 7 MB: a folder's size is that of its contents.
  std::vector<std::string> smallFolders;
  for (const std::string& root : {made, corpus})
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      if (!e.is_directory()) continue;
      uintmax_t bytes = 0;
      for (const auto& f : fs::recursive_directory_iterator(e.path()))
        if (f.is_regular_file()) bytes += f.file_size();
      if (bytes < 7340032) smallFolders.push_back(e.path().filename().string());
    }
  const auto withFolders = [&](std::vector<std::string> names) {
    names.insert(names.end(), smallFolders.begin(), smallFolders.end());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::string photo = "$MIMEType =~ m{^image/}";
  const std::string lastMonth = photo + " and $DateTimeOriginal ge '2026:02:12' and $DateTimeOriginal lt '2026:03:15'";
  const struct {
    const char* name;
    std::vector<std::string> theirs;
  } want[] = {
      {"Photos", exiftool(photo)},
      {"Videos", exiftool("$MIMEType =~ m{^video/}")},
      {"Music", exiftool("$MIMEType =~ m{^audio/}")},
      {"Geotagged", exiftool("defined $GPSLatitude and defined $GPSLongitude and ($GPSLatitude or $GPSLongitude)")},
      {"Filetypes", exiftool("$FileName =~ /\\.(jpe?g|avi|m4v|mp4|pdf)\\z/i or $FileName =~ /\\.tif/i")},
      {"Units", withFolders(exiftool("$FileName =~ /tomcat/i or $FileSize < 7340032 or ($FocalLength and $FocalLength > 12) or "
                         "($ExposureTime and $ExposureTime < 1/125) or ($ImageHeight and $ImageHeight > 1024) or "
                         "(defined $XMP:Rating and $XMP:Rating < 4) or ($FNumber and $FNumber > 2.8)"))},
      {"Photos, On This Day", exiftool(photo + " and $DateTimeOriginal =~ /^\\d{4}:03:14/")},
      {"Files created in the last two weeks", bornWithin(2026, 3, 14, 14)},
      {"Photos created in the last month", exiftool(lastMonth)},
  };
  queryHooks clock{};
  clock.localNow = [] { return g_now; };
  setQueryHooks(&clock);
  g_now = cnvFields2RwTime(2026, 3, 14, 9, 30, 0);
  const sfDefaultList d = sfDefaultSmartFolders();
  ASSERT_EQ(d.count, std::size(want));
  for (uint32_t i = 0; i < d.count; ++i) {
    strBlock name = strFromResource(d.folders[i].nameString);
    const std::string n = strViewToUtf8(strView(name));
    memFreeDA(&name);
    ASSERT_EQ(n, want[i].name);
    findQuery* q = queryFromConditions(d.folders[i].isAND ? 1 : 0, d.folders[i].conditions, d.folders[i].count);
    ASSERT_NE(q, nullptr) << n;
    const std::vector<std::string> ours = foundNames(*q);
    EXPECT_EQ(ours, want[i].theirs) << n << ": " << onlyOnOneSide(ours, want[i].theirs);
    // The files' own days: the clock a week after today finds every file
    // born in the two weeks before it.
    if (n == "Files created in the last two weeks") {
      const std::time_t weekAhead = std::time(nullptr) + 7 * 86400;
      std::tm t{};
      localtime_r(&weekAhead, &t);
      g_now = cnvFields2RwTime(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, 9, 30, 0);
      const std::vector<std::string> born = bornWithin(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, 14);
      EXPECT_FALSE(born.empty());
      const std::vector<std::string> later = foundNames(*q);
      EXPECT_EQ(later, born) << n << " a week from today: " << onlyOnOneSide(later, born);
      g_now = cnvFields2RwTime(2026, 3, 14, 9, 30, 0);
    }
    queryFree(q, 1);
  }
  for (const auto& w : want)
    if (std::string(w.name) != "Files created in the last two weeks") {
      EXPECT_FALSE(w.theirs.empty()) << w.name;
    }
  setQueryHooks(nullptr);
  fndeFreeFindContexts();
  fnkOptionsRelease();
}
