// The catalog-folder, database, catalog and statistics sections over a
// catalog folder that the landed scan filled: three catalogs in two
// folders (one scanned with the performance statistics on, so that it keeps
// its report), a folder reached through a symbolic link (locked) with a
// folder inside it; rows compared as tuples.
#include "inspector/ispCatalogSections.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "core/conversion.h"
#include "core/upcalls.h"
#include "database/database.h"
#include "database/dbCatFolders.h"
#include "database/dbCatHeader.h"
#include "database/dbCodes.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "dbCatalogTree.h"
#include "inspector/ispElements.h"
#include "inspector/ispInspector.h"
#include "inspector/ispInstall.h"
#include "inspector/ispSectionRows_test.h"
#include "inspector/ispShowing.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "resources/stringTable.h"
#include "scannedCatalogs.h"
#include "search/findEngine.h"

namespace {

std::string utf8(std::u16string_view s) { return ispUtf8(s); }
using rowTuple = ispRowTuple;
const ispSection* sectionOf(uint32_t id) { return ispShownSection(id); }
std::vector<uint32_t> sectionIds() { return ispShownSectionIds(); }
std::vector<rowTuple> rowsOf(uint32_t id) { return ispShownRows(id); }
std::string take(strBlock s) { return utf8(strTake(s)); }

// The first row of the label, or a row of label 0 and "(none)".
rowTuple rowOf(uint32_t id, uint16_t label) {
  for (const rowTuple& r : rowsOf(id))
    if (std::get<0>(r) == label) return r;
  return {0, "(none)", 0, 0, 0, 0, 0};
}
bool hasRow(uint32_t id, uint16_t label) { return std::get<0>(rowOf(id, label)) == label; }

struct fakeSystem {
  static inline uint64_t now = 0, started = 0;
  static inline int queries = 0;
  static inline uint64_t free = 0;
};

class CatalogSections : public ::testing::Test {
 protected:
  scannedCatalogs lib;
  uint32_t photos = 0, music = 0, linked = 0, inner = 0;
  uint32_t trip = 0, beach = 0, songs = 0;

  void SetUp() override {
    photos = lib.folder(0, "Photos");
    music = lib.folder(0, "Music");
    trip = lib.scan("Trip", photos, {{"a.txt", "trip notes"}, {"day/b.txt", std::string(3000, 'b')}});
    beach = lib.scan("Beach", photos, {{"c.txt", "beach"}});
    optSetBool(prfScnShowPerformanceStats, 1);
    songs = lib.scan("Songs", music, {{"d.txt", "songs"}});
    optSetBool(prfScnShowPerformanceStats, 0);
    ASSERT_TRUE(trip && beach && songs);
    const std::string target = testenv::freshDir("elsewhere");
    linked = dbTestLinkedFolder(0, "Linked", target);
    inner = dbTestFolderOnDisk(linked, "Inner");
    ispResetState();
    ispInspector& st = isp();
    st.windowExists = st.visible = true;
    st.visibleElements = ispDefaultElements();
    ispInstall();
    ispForgetFreeSpace();
    fakeSystem::now = 5000000;
    fakeSystem::started = 1000;
    fakeSystem::queries = 0;
    fakeSystem::free = 7u << 30;
    ispSystemHooks sys{};
    sys.nowMs = [] { return fakeSystem::now; };
    sys.startedMs = [] { return fakeSystem::started; };
    sys.volumeSpace = [](const strBlock&, uint64_t* total, uint64_t* free) {
      ++fakeSystem::queries;
      *total = 100ull << 30;
      *free = fakeSystem::free;
      return stOk;
    };
    ispSetSystemHooks(&sys);
  }
  void TearDown() override {
    ispSetSystemHooks(nullptr);
    ispSetBuilderHooks(nullptr);
  }
  Token catalog(uint32_t id) {
    uint32_t folder = 0;
    dbCatParentFolder(id, &folder);
    return Token{tokenKindCatalog, folder, id, tokenNoId, 0};
  }
  void shown(const Token& t) { ispBuildContent(t); }
};

// The head rows of each kind of catalog folder, the summary's rows and the
// root's own rows, and when the Database section follows.
TEST_F(CatalogSections, FolderSectionsByHeadCase) {
  const Token root = tokenSpecial(tokenSpecialLibrary);
  struct headCase {
    const char* what;
    Token folder;
    rowTuple name;
    uint16_t headLabel;  // the row after Name, 0 for none
    uint32_t headField;
  };
  const std::string nameOfLinked = take(dbTokenText(tokenCatFolder(linked), 1, 0, -1));
  const headCase cases[] = {
      {"root", root, {8193, take(dbTokenText(root, 1, 0, -1)), ispKindTextAlt, 0, 0, 0, 0}, 0, 0},
      {"folder", tokenCatFolder(photos), {8193, "Photos", ispKindTextAlt, ispKindEdit, ispFieldName, 0, 0}, 0, 0},
      {"linked", tokenCatFolder(linked), {8193, nameOfLinked, ispKindTextAlt, 0, 0, 0, 0}, 9251, 67},
      // The Path row of a folder in a locked folder carries the path's own field (62).
      {"inside", tokenCatFolder(inner), {8193, "Inner", ispKindTextAlt, 0, 0, 0, 0}, 8213, 62},
  };
  for (const headCase& c : cases) {
    SCOPED_TRACE(c.what);
    shown(c.folder);
    const std::vector<rowTuple> rows = rowsOf(ispSecInformation);
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[0], c.name);
    if (c.headLabel) {
      EXPECT_EQ(std::get<0>(rows[1]), c.headLabel);
      EXPECT_EQ(std::get<4>(rows[1]), c.headField);
      EXPECT_EQ(std::get<5>(rows[1]), 2);
      EXPECT_FALSE(std::get<1>(rows[1]).empty());
    } else {
      EXPECT_EQ(std::get<0>(rows[1]), 6);
    }
    EXPECT_EQ(std::get<3>(rowOf(ispSecInformation, 6)), ispKindTallEdit);
    EXPECT_EQ(std::get<4>(rowOf(ispSecInformation, 8299)), ispFieldColorLabel);
    EXPECT_EQ(std::get<5>(rowOf(ispSecInformation, 8299)), 2);
    const bool isRoot = c.what == std::string("root");
    // The root: "Files Size" without space below, "available" with it.
    EXPECT_EQ(std::get<5>(rowOf(ispSecInformation, 8464)), isRoot ? 0 : 2);
    EXPECT_EQ(hasRow(ispSecInformation, 8757), isRoot);
    EXPECT_EQ(hasRow(ispSecInformation, 71), isRoot);
    EXPECT_EQ(hasRow(ispSecInformation, 9258), isRoot);
    // No audio-CD catalog anywhere: none of their rows.
    for (uint16_t label : {21, 92, 8250}) EXPECT_FALSE(hasRow(ispSecInformation, label)) << label;
  }
  shown(tokenCatFolder(photos));
  EXPECT_EQ(std::get<1>(rowOf(ispSecInformation, 8463)), "2");
  catFldSummary sum{};
  ASSERT_EQ(dbCatFldSummary(photos, &sum), stOk);
  EXPECT_EQ(hasRow(ispSecInformation, 8604), sum.used != 0);
  EXPECT_EQ(std::get<1>(rowOf(ispSecInformation, 8468)), take(strFromSize(sum.files, 1)));
  shown(root);
  EXPECT_EQ(std::get<1>(rowOf(ispSecInformation, 8463)), "3");
  EXPECT_EQ(std::get<1>(rowOf(ispSecInformation, 71)), take(strFromSize(dbCatFldCount(), 1)));
  EXPECT_EQ(std::get<1>(rowOf(ispSecInformation, 8757)), take(strFromSize(fakeSystem::free, 3)));
  EXPECT_EQ(std::get<5>(rowOf(ispSecInformation, 8757)), 2);
  EXPECT_EQ(std::get<0>(rowsOf(ispSecInformation).back()), 9258);

  // The Database section: the root with option 89 and 65223 visible.
  EXPECT_EQ(sectionIds(), std::vector<uint32_t>{ispSecInformation});
  optSetBool(prfShowDebugMenu, 1);
  shown(root);
  EXPECT_EQ(sectionIds(), (std::vector<uint32_t>{ispSecInformation, ispSecDatabase}));
  shown(tokenCatFolder(photos));
  EXPECT_EQ(sectionIds(), std::vector<uint32_t>{ispSecInformation});
  std::erase(isp().visibleElements, uint32_t(ispSecDatabase));
  shown(root);
  EXPECT_EQ(sectionIds(), std::vector<uint32_t>{ispSecInformation});
  optSetBool(prfShowDebugMenu, 0);
}

// The free space of the catalog folder's volume is asked once within 20 s,
// however often the root is shown, and again after them.
TEST_F(CatalogSections, FreeSpaceAskedOnceEveryTwentySeconds) {
  const Token root = tokenSpecial(tokenSpecialLibrary);
  shown(root);
  EXPECT_EQ(fakeSystem::queries, 1);
  const std::string first = std::get<1>(rowOf(ispSecInformation, 8757));
  fakeSystem::free = 3u << 30;
  fakeSystem::now += ispFreeSpaceMs - 1;
  shown(root);
  EXPECT_EQ(fakeSystem::queries, 1);
  EXPECT_EQ(std::get<1>(rowOf(ispSecInformation, 8757)), first);
  fakeSystem::now += 1;
  shown(root);
  EXPECT_EQ(fakeSystem::queries, 2);
  EXPECT_EQ(std::get<1>(rowOf(ispSecInformation, 8757)), take(strFromSize(3ull << 30, 3)));
}

// The Database rows: the quota as the share of the smaller memory figure,
// the uptime in hours past 2^32 milliseconds (a 32-bit tick would wrap).
TEST_F(CatalogSections, DatabaseQuotaAndUptime) {
  optSetBool(prfShowDebugMenu, 1);
  optSetInt(prfMemUsage, 50);
  fakeSystem::now = fakeSystem::started + (uint64_t(1) << 32) + 7000;
  shown(tokenSpecial(tokenSpecialLibrary));
  const memStatus m = memLastStatus();
  const std::string quota = std::get<1>(rowOf(ispSecDatabase, 8758));
  EXPECT_EQ(quota, take(strFromSize(50 * std::min(m.totalPhysical, m.availVirtual) / 100, 4)) + " (50 %)");
  EXPECT_NE(std::get<1>(rowOf(ispSecDatabase, 8757)).find(" (64bit)"), std::string::npos);
  EXPECT_EQ(std::get<5>(rowOf(ispSecDatabase, 8759)), 1);
  EXPECT_EQ(std::get<5>(rowOf(ispSecDatabase, 8213)), 3);
  // 4,294,974 s: 1,193 hours, 2 minutes, 54 seconds.
  std::string uptime = std::get<1>(rowOf(ispSecDatabase, 16415));
  std::erase_if(uptime, [](char c) { return c == ',' || c == '.' || c == ' '; });
  EXPECT_EQ(uptime, "1193:02:54");
  optSetBool(prfShowDebugMenu, 0);
  shown(tokenSpecial(tokenSpecialLibrary));
  EXPECT_EQ(sectionOf(ispSecDatabase), nullptr);
}

// A catalog's rows: the editable fields, the medium kinds' static and
// editable forms, the read-only, status and report rows.
TEST_F(CatalogSections, CatalogRowsByTheCatalogsState) {
  shown(catalog(trip));
  const auto edits = [] {
    std::vector<std::pair<uint32_t, uint16_t>> out;
    for (const rowTuple& r : rowsOf(ispSecInformation))
      if (std::get<3>(r)) out.emplace_back(std::get<4>(r), std::get<3>(r));
    return out;
  };
  using e = std::pair<uint32_t, uint16_t>;
  EXPECT_EQ(edits(), (std::vector<e>{{ispFieldName, ispKindEdit},
                                     {ispFieldComment, ispKindTallEdit},
                                     {ispFieldColorLabel, ispKindList},
                                     {ispFieldSerial, ispKindEdit},
                                     {ispFieldLocation, ispKindCombo},
                                     {ispFieldMediumKind, ispKindList},
                                     {ispFieldFileSystem, ispKindList},
                                     {64248, ispKindTallEdit},
                                     {64249, ispKindTallEdit},
                                     {64250, ispKindTallEdit},
                                     {64251, ispKindTallEdit},
                                     {64252, ispKindTallEdit}}));
  EXPECT_EQ(std::get<1>(rowOf(ispSecInformation, 8193)), "Trip");
  EXPECT_EQ(std::get<6>(rowOf(ispSecInformation, 8344)), dbCatKind(trip));
  EXPECT_EQ(std::get<0>(rowOf(ispSecInformation, 0)), 0);
  EXPECT_FALSE(hasRow(ispSecInformation, 8701)) << "a catalog that can be changed";
  EXPECT_FALSE(hasRow(ispSecInformation, 8999));
  EXPECT_FALSE(hasRow(ispSecInformation, 16409)) << "without option 83";
  // A folder scan's size: the capacity it knows, never "0 bytes".
  const rowTuple size = rowOf(ispSecInformation, 8192);
  if (std::get<0>(size)) {
    EXPECT_EQ(std::get<4>(size), 105u);
    EXPECT_NE(std::get<1>(size).rfind("0 ", 0), 0u) << std::get<1>(size);
  }
  // The catalog row with the catalog file's own rows below it.
  bool heading = false;
  for (const rowTuple& r : rowsOf(ispSecInformation))
    if (std::get<2>(r) == ispKindPlainText) heading = std::get<1>(r) == utf8(resStringText(72));
  EXPECT_TRUE(heading);

  // Marked incomplete, and constricted too.
  CatHeader* h = dbGetCatPtr(trip);
  ASSERT_NE(h, nullptr);
  const uint32_t options = h->catOptions, kind = h->mediumKind;
  h->catOptions |= catOptionIncomplete;
  shown(catalog(trip));
  EXPECT_EQ(std::get<1>(rowOf(ispSecInformation, 8999)), utf8(resStringText(9000)));
  h->catOptions |= catOptionConstricted;
  shown(catalog(trip));
  EXPECT_EQ(std::get<1>(rowOf(ispSecInformation, 8999)), utf8(resStringText(9000)) + " (xcf)");
  h->catOptions = options;

  // Medium kind 5 (audio CD): Media and File System static, Genre and Year
  // editable; kind 11 (extended audio CD): all four editable.
  struct kindCase {
    uint32_t kind;
    uint16_t media, genre, year;
  };
  for (const kindCase& c : {kindCase{5, 0, ispKindCombo, ispKindEdit}, kindCase{11, ispKindList, ispKindCombo, ispKindEdit},
                            kindCase{kind, ispKindList, 0, 0}}) {
    SCOPED_TRACE(c.kind);
    h->mediumKind = c.kind;
    shown(catalog(trip));
    EXPECT_EQ(std::get<3>(rowOf(ispSecInformation, 8344)), c.media);
    EXPECT_EQ(std::get<3>(rowOf(ispSecInformation, 8345)), c.media);
    EXPECT_EQ(std::get<3>(rowOf(ispSecInformation, 8287)), c.genre);
    EXPECT_EQ(std::get<3>(rowOf(ispSecInformation, 8286)), c.year);
  }
  h->mediumKind = kind;

  // Format 4 with extended catalogs not to be written: read-only, "(xcf)".
  if (dbCatFormat(trip) == 4) {
    optSetBool(prfWriteExtendedCatalogs, 0);
    shown(catalog(trip));
    EXPECT_EQ(std::get<1>(rowOf(ispSecInformation, 8701)), utf8(resStringText(8526)) + " (xcf)");
    optSetBool(prfWriteExtendedCatalogs, 1);
  }

  // The stored performance report, with option 83, at the end.
  optSetBool(prfScnShowPerformanceStats, 1);
  shown(catalog(songs));
  const std::vector<rowTuple> rows = rowsOf(ispSecInformation);
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[rows.size() - 2], (rowTuple{16409, ".", ispKindText, 0, 0, 0, 0}));
  EXPECT_EQ(std::get<2>(rows.back()), ispKindFullText);
  EXPECT_FALSE(std::get<1>(rows.back()).empty());
  EXPECT_EQ(std::get<0>(rows[rows.size() - 3]), 16415) << "uptime with option 83";
  shown(catalog(trip));
  EXPECT_TRUE(sectionOf(ispSecInformation)) << "a catalog without a report";
  optSetBool(prfScnShowPerformanceStats, 0);

  // The Statistics section with option 89.
  optSetBool(prfShowDebugMenu, 1);
  shown(catalog(trip));
  EXPECT_EQ(sectionIds(), (std::vector<uint32_t>{ispSecInformation, ispSecStatistics}));
  EXPECT_EQ(std::get<5>(rowsOf(ispSecStatistics)[0]), 3);
  EXPECT_EQ(std::get<0>(rowsOf(ispSecStatistics).back()), 16413);
  optSetBool(prfShowDebugMenu, 0);
}

// A found catalog (a find's hit standing for a catalog) shows the catalog's
// own rows: every text is asked of the shown token, which the token engine
// answers through the hit.
TEST_F(CatalogSections, AFoundCatalogShowsTheCatalogsRows) {
  fndeRegisterHooks();
  findContext request{};
  const uint32_t find = fndeRegisterFindCtx(&request);
  ASSERT_EQ(fndeAddHit(find, catalog(trip)), stOk);
  shown(catalog(trip));
  const std::vector<uint32_t> ids = sectionIds();
  const std::vector<rowTuple> want = rowsOf(ispSecInformation);
  ASSERT_GT(want.size(), 10u);
  shown(Token{tokenKindFoundItem, tokenNoId, find, 0, 0});
  EXPECT_EQ(sectionIds(), ids);
  EXPECT_EQ(rowsOf(ispSecInformation), want);
  EXPECT_EQ(std::get<1>(rowOf(ispSecInformation, 8193)), "Trip");
  fndeFreeFindContexts();
}

}  // namespace
