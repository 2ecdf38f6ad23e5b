/*
 * Runs the catalog walks against small in-memory catalogs and compares their results, log lines
 * and posted reports with hand-worked values. Folder and gathering tests load item records and
 * data entries, then call the walk directly. The preview tests also put function hooks in place of
 * the BLOB index, the decoder, the options and the main window; these hooks share the g_
 * variables, which SetUp clears before each test. Hooks must be set before the check runs and are
 * taken out again afterwards.
 */
#include "database/dbCatChecks.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "database/dbCatStats.h"
#include "database/dbCodes.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/dbUnload.h"
#include "dbCatalogs.h"
#include "logCapture.h"
#include "core/upcalls.h"
#include "prefs/optionIds.h"
#include "system/uiServices.h"

namespace {

// Parent 0 puts the record at the top level. The tests list parents before their children, which
// the single folder pass of dbCheckFolderSizes relies on.
itemInfo item(uint32_t id, uint32_t parent, uint64_t size = 0, uint32_t flags = 0) {
  return itemInfo{id, parent, size, flags, 0, 0, 0, 0};
}
itemInfo folder(uint32_t id, uint32_t parent) { return item(id, parent, 0, itemFlagFolder); }

std::vector<uint32_t> ids(const dbGatheredItems& g) {
  std::vector<uint32_t> v;
  for (uint64_t i = 0; i < g.items.count; ++i) v.push_back(*static_cast<const uint32_t*>(memAtDA(&g.items, i)));
  return v;
}

struct checksFixture : ::testing::Test {
  dbTestStorage storage;
  uint32_t catalog() { return dbTestAdd(dbTestHeader()); }
};

TEST_F(checksFixture, LabelsFoundOnTheLastRecordAndLogged) {
  const uint32_t id = catalog();
  // The label sits on the last of three records, so a walk that stopped one short would answer
  // false.
  dbTestLoadItems(id, {item(1, 0), item(2, 0), item(3, 0, 0, 2u << itemFlagLabelShift)});
  logCapture log(2);
  EXPECT_TRUE(dbCatHasLabels(id));
  EXPECT_EQ(log.count("checked catID " + std::to_string(id) + " for labels. 1 found. ("), 1u);
  dbTestLoadItems(id, {item(1, 0), item(2, 0)});
  EXPECT_FALSE(dbCatHasLabels(id));
  EXPECT_EQ(log.count("for labels. 0 found."), 1u);
}

TEST_F(checksFixture, GatheringEachItemOnceWithTheLastItemFinished) {
  const uint32_t id = catalog();
  // With mediaTyped, item 5 waits as pending after its name. The next entry belongs to 6, which
  // lies in an archive, so 5 is dropped. Item 6 waits in turn and is added when 7 arrives, as 7 is
  // in no archive. Item 7 has no successor and is added after the walk: ft is 2.
  dbTestLoadItems(id,
                  {item(1, 0), item(2, 0), item(3, 0, 0, itemFlagPreview), item(4, 0, 0, 1u << itemFlagLabelShift),
                   item(5, 0, 0, itemFlagArchive), item(6, 5, 0, itemFlagInArchive), item(7, 0)},
                  {{1, ieName, "a.jpg"}, {1, ieComment, "c"}, {1, ieTags, "t"}, {1, ieExif, "x"},
                   {2, ieName, "notes.zzq"}, {2, ieIptc, "i"},
                   {3, ieName, "b.zzq"},
                   {5, ieName, "pack.pdf"},  // a document opened as an archive: its items follow
                   {6, ieName, "inner.jpg"},
                   {7, ieName, "last.mp3"}});
  // The bracketed counts show which rule added an item. Item 1 counts once under v for its
  // comment; its tags and Exif entries are then skipped because it was the last item added. With
  // metadata, item 2 gives m1 through its IPTC entry, and preview 3 and label 4 give pl2.
  struct row {
    bool media, meta;
    std::vector<uint32_t> want;
    const char* counts;
  } rows[] = {
      {false, false, {1, 4}, "[m0|v1|pl1|ft0]"},
      {false, true, {1, 2, 3, 4}, "[m1|v1|pl2|ft0]"},
      {true, false, {1, 4, 6, 7}, "[m0|v1|pl1|ft2]"},
  };
  for (const row& r : rows) {
    logCapture log(1);
    dbGatheredItems g{};
    dbCmdi(&g, id, r.media, r.meta);
    EXPECT_EQ(g.catId, id);
    EXPECT_EQ(ids(g), r.want) << r.media << r.meta;
    EXPECT_EQ(log.count(std::string(r.meta ? "metaData" : "varData") + " items... " + std::to_string(r.want.size()) +
                        " of 7 items " + r.counts),
              1u)
        << r.media << r.meta;
    // The array belongs to the caller, so each row frees its own.
    memFreeDA(&g.items);
  }
}

// The lookup fails before an array is made, so the record has nothing to free.
TEST_F(checksFixture, GatheringAnUnknownCatalogGivesTheEmptyRecord) {
  logCapture log(1);
  dbGatheredItems g{};
  dbCmdi(&g, 9999, true, true);
  EXPECT_EQ(g.items.data, nullptr);
  EXPECT_EQ(g.items.count, 0u);
}

TEST_F(checksFixture, FolderSizesCountEverythingBelow) {
  const uint32_t id = catalog();
  // 1 holds 2 and 3; 2 holds 4; files 5, 6, 7 below; 8 and 9 lie elsewhere.
  dbTestLoadItems(id, {folder(1, 0), folder(2, 1), folder(3, 1), item(4, 2, 10), item(5, 3, 10), item(6, 1, 10),
                       folder(7, 0), item(8, 7, 99), item(9, 0, 99)});
  // The summary line is written only with a logging level above 2 or the performance statistics
  // on.
  logCapture log(3);
  dbFolderSizes s{};
  Token t{tokenKindItem, 0, id, 1, 0};
  ASSERT_EQ(dbCheckFolderSizes(&t, &s), stOk);
  EXPECT_EQ(s.catId, id);
  EXPECT_EQ(s.folderId, 1u);
  // The folder set grows from {1} to {1, 2, 3}. Files 4, 5 and 6 have their parents in it, 10
  // bytes each, which gives 30. The starting folder is not counted among its sub-folders, hence 2.
  EXPECT_EQ(s.files, 3u);
  EXPECT_EQ(s.subFolders, 2u);
  EXPECT_EQ(s.bytes, 30u);
  EXPECT_EQ(log.count("checked folderID 1, found 3 items, 2 folders with 30 bytes in size in "), 1u);

  // Id 0 skips the item lookup and starts at the first record. Folders 1, 2, 3 and 7 are found,
  // and the five files add up to 30 + 99 + 99 = 228 bytes.
  t.id3 = 0;  // the top level
  ASSERT_EQ(dbCheckFolderSizes(&t, &s), stOk);
  EXPECT_EQ(s.files, 5u);
  EXPECT_EQ(s.subFolders, 4u);
  EXPECT_EQ(s.bytes, 228u);

  // A non-zero id must exist in the catalog; the status of its lookup comes back unchanged, before
  // out is written.
  t.id3 = 42;
  EXPECT_EQ(dbCheckFolderSizes(&t, nullptr), stNotFound);
  Token cat{tokenKindCatalog, 0, id, 0xFFFFFFFFu, 0};
  EXPECT_EQ(dbCheckFolderSizes(&cat, &s), -1);
}

TEST_F(checksFixture, FolderSizesOfAFoundItemResolveItFirst) {
  const uint32_t id = catalog();
  dbTestLoadItems(id, {folder(1, 0), item(2, 1, 7)});
  // Static, so that the lambda below can read it without a capture.
  static uint32_t s_cat;
  s_cat = id;
  dbFindHooks f{};
  f.hitRef = [](uint32_t, uint32_t hit, Token* out) -> statusCode {
    if (hit != 3) return stNotFound;
    *out = Token{tokenKindItem, 0, s_cat, 1, 0};
    return stOk;
  };
  dbSetFindHooks(&f);
  dbFolderSizes s{};
  // id2 and id3 are handed to hitRef, here 1 and hit 3. The hook answers with folder 1 of the test
  // catalog, whose only file has 7 bytes.
  Token found{tokenKindFoundItem, 0xFFFFFFFFu, 1, 3, 0};
  EXPECT_EQ(dbCheckFolderSizes(&found, &s), stOk);
  EXPECT_EQ(s.bytes, 7u);
  found.id3 = 4;
  EXPECT_EQ(dbCheckFolderSizes(&found, &s), stNotFound);
  dbSetFindHooks(nullptr);
}

// The preview check's surroundings: a BLOB index of (item, kind) -> size,
// a decoder answering sizes by item and counting its calls, the options,
// the main window's events and the beep.
struct previewSize {
  uint32_t width, height, bytes;
};
// Both maps are keyed by item id without the catalog, so catalogs made in one test share their
// entries. A size of 0 in the index is an empty BLOB, while a missing key means there is none.
std::map<std::pair<uint32_t, uint32_t>, uint32_t> g_index;
std::map<uint32_t, previewSize> g_decoded;  // absent: the decode fails
std::vector<uint32_t> g_decodedIds, g_events;
std::string g_posted;
int g_beeps = 0;
bool g_debugMenu = false;
uint32_t g_unloadDuringDecode = dbNoCatalog;  // unloaded from inside the first decode
statusCode g_unloadStatus = stOk;

struct blobChecksFixture : checksFixture {
  logCapture log{2};
  void SetUp() override {
    g_index.clear();
    g_decoded.clear();
    g_decodedIds.clear();
    g_events.clear();
    g_posted.clear();
    g_beeps = 0;
    g_debugMenu = false;
    g_unloadDuringDecode = dbNoCatalog;
    g_unloadStatus = stOk;
    dbBlobHooks b{};
    b.loadIndex = [](uint32_t, blobIndex*, uint64_t, uint64_t) -> statusCode { return stOk; };
    b.find = [](blobIndex*, uint32_t item, uint32_t kind, uint32_t* size) -> statusCode {
      auto it = g_index.find({item, kind});
      if (it == g_index.end()) return stNotFound;
      *size = it->second;
      return stOk;
    };
    dbSetBlobHooks(&b);
    dbModuleHooks m{};
    // Answers from the same map as find, so the two cannot disagree about an item.
    m.hasBlob = [](uint32_t, uint32_t item, uint32_t kind) { return g_index.count({item, kind}) != 0; };
    dbSetModuleHooks(&m);
    dbMediaReaderHooks r{};
    r.photoPreviewImage = [](uint32_t, uint32_t item, uint32_t* w, uint32_t* h, uint32_t* bytes) -> statusCode {
      // The id is recorded after this test, so the unload is tried in the first decode only.
      if (g_unloadDuringDecode != dbNoCatalog && g_decodedIds.empty())
        g_unloadStatus = dbUnloadCatalog(g_unloadDuringDecode, false, false, nullptr);
      g_decodedIds.push_back(item);
      auto it = g_decoded.find(item);
      if (it == g_decoded.end()) return stFail;
      *w = it->second.width;
      *h = it->second.height;
      *bytes = it->second.bytes;
      return stOk;
    };
    dbSetMediaReaderHooks(&r);
    prefsUpcalls p{};
    p.getInt = [](uint32_t id) -> int32_t { return id == prfLoggingLevel ? 2 : -1; };
    // The performance statistics option stays off, which leaves g_debugMenu alone to decide
    // whether aspects are compared.
    p.getBool = [](uint32_t id) { return id == prfShowDebugMenu && g_debugMenu; };
    setPrefsUpcalls(&p);
    shellUpcalls sh{};
    // The payload points to a local of dbCheckCatBlobs, so its text is copied here for tests to
    // read after the check has returned.
    sh.postMessage = [](uint32_t event, void* payload, int64_t) -> uint16_t {
      g_events.push_back(event);
      if (event == appEventMessageText) g_posted = dbTestUtf8(*static_cast<strBlock*>(payload));
      return 0;
    };
    setShellUpcalls(&sh);
    uiServices u{};
    u.beep = [](uint32_t) { ++g_beeps; };
    setUiServices(&u);
  }
  void TearDown() override {
    setUiServices(nullptr);
    setShellUpcalls(nullptr);
    dbSetMediaReaderHooks(nullptr);
    dbSetModuleHooks(nullptr);
    dbSetBlobHooks(nullptr);
  }
  // A catalog with a BLOB section whose items 1..n all have a preview of
  // 200 x 100 pixels and 1,000 bytes.
  uint32_t previews(uint32_t n) {
    CatHeader hd = dbTestHeader();
    hd.blobZoneSize = 4096;
    const uint32_t id = dbTestAdd(hd);
    dbTestLoadItems(id, {});
    CatHeader* h = dbGetCatPtr(id);
    // Ids run from 1 while table positions run from 0: item i lies at position i - 1. Entries of
    // items 1 to n left by an earlier call are overwritten.
    for (uint32_t i = 1; i <= n; ++i) {
      const itemInfo r = item(i, 0, 0, itemFlagPreview);
      memAppendDA(&h->itemTable, &r);
      g_index[{i, blobKindPreview}] = 1000;
      g_decoded[i] = {200, 100, 1000};
    }
    // Appending to the table does not touch the header's own item count, so it is set by hand.
    h->itemCount = n;
    return id;
  }
};

TEST_F(blobChecksFixture, SamplingDecodesAllUpTo1200ElseFourPerBlock) {
  ASSERT_EQ(dbCheckCatBlobs(previews(1200), false, 0, false), stOk);
  EXPECT_EQ(g_decodedIds.size(), 1200u);

  g_decodedIds.clear();
  // 1201 / 12 gives blocks of 100, so positions 0 to 1199 fill twelve blocks and position 1200
  // starts a thirteenth with a single item. That makes 12 * 4 + 1 = 49 decodes.
  ASSERT_EQ(dbCheckCatBlobs(previews(1201), false, 0, false), stOk);
  std::map<uint32_t, int> perBlock;  // block of 100 items -> decodes
  for (uint32_t item : g_decodedIds) ++perBlock[(item - 1) / 100];
  EXPECT_EQ(perBlock.size(), 13u);
  for (const auto& [block, count] : perBlock) EXPECT_LE(count, 4) << block;
  EXPECT_EQ(g_decodedIds.size(), 12u * 4 + 1);

  g_decodedIds.clear();
  const uint32_t id = previews(1201);
  ASSERT_EQ(dbCheckCatBlobs(id, true, 0, false), stOk);
  EXPECT_EQ(g_decodedIds.size(), 1201u) << "all asked";
  // The beeps are not cleared between the runs: one for each of the three, as none posts its
  // report.
  EXPECT_EQ(g_beeps, 3);
}

TEST_F(blobChecksFixture, ReportPostedToTheMainWindow) {
  const uint32_t id = previews(4);
  CatHeader* h = dbGetCatPtr(id);
  static_cast<itemInfo*>(memAtDA(&h->itemTable, 3))->flags |= itemFlagInArchive;
  // Items 1, 2 and 4 decode with longer sides 640, 0 and 200: 840 / 3 = 280 on average. Their
  // bytes are 2048 + 10 + 1000 = 3058, or 1019 on average, shown as 1.0 KB. Item 3 fails to decode
  // and stays out of both averages.
  g_decoded[1] = {640, 480, 2048};
  g_decoded[2] = {0, 0, 10};
  g_decoded.erase(3);            // a false flag
  g_index[{4, blobKindPreview}] = 0;   // empty in the index
  g_index[{2, blobKindAudio}] = 500;
  g_index[{3, blobKindAudio}] = 0;
  ASSERT_EQ(dbCheckCatBlobs(id, false, 0, true), stOk);
  EXPECT_EQ(g_events, std::vector<uint32_t>{32813});
  EXPECT_EQ(g_beeps, 0);
  const std::string head = "checked cat BLOBs for catID " + std::to_string(id) + " (4 items in ";
  ASSERT_EQ(g_posted.rfind(head, 0), 0u) << g_posted;
  // The elapsed time varies from run to run, so the text is compared from just after it.
  const std::string tail = g_posted.substr(g_posted.find(" ms, "));
  EXPECT_EQ(tail,
            " ms, 1 archived). found 4 previews (checked 3 [1 false flags, 1 empty prv]), between 0 and 640 px in "
            "size (avg 280) and 10 bytes-2.0 KB (avg 1.0 KB).\r\nfound 3 images and 1 audios in BLOBs "
            "(1 empty previews and 1 empty audios).");
  EXPECT_EQ(log.count("checked cat BLOBs for catID"), 1u);
}

TEST_F(blobChecksFixture, AspectMismatchUnlessTurnedByAQuarter) {
  // The preview's ratio is 400 / 300 = 1.333 against 0.75, far more than 0.066 apart. Their
  // product is 1.0, which excuses type 3001 as a quarter turn. Type 5001 lies outside the compared
  // range of 1001 to 4000, and with the debug menu off nothing is compared.
  struct row {
    uint16_t type;
    bool debug;
    bool mismatch;
  } rows[] = {{1001, true, true}, {3001, true, false}, {1001, false, false}, {5001, true, false}};
  for (const row& r : rows) {
    const uint32_t id = previews(1);
    g_decoded[1] = {400, 300, 100};
    g_debugMenu = r.debug;
    std::string info(16, '\0');
    info[0] = char(r.type >> 8), info[1] = char(r.type & 0xFF);
    info[4] = 0x01, info[5] = 0x2C;  // 300 x 400: 0.75
    info[6] = 0x01, info[7] = char(0x90);
    CatHeader* h = dbGetCatPtr(id);
    memChFDA(&h->itemData, 1, ieMediaInfo, 16, info.data());
    // The capture lasts for the whole test, so only the lines added by this run are counted.
    const size_t before = log.count("found presumably wrongly matched preview: " + std::to_string(id) + ".1; AR: 1.333");
    ASSERT_EQ(dbCheckCatBlobs(id, false, 0, true), stOk);
    EXPECT_EQ(log.count("found presumably wrongly matched preview: " + std::to_string(id) + ".1; AR: 1.333") - before,
              r.mismatch ? 1u : 0u)
        << r.type << r.debug;
    EXPECT_EQ(g_posted.find(" Also found 1 possibly mismatched previews!") != std::string::npos, r.mismatch) << r.type;
  }
  // A media-info entry too short to hold its size is left alone.
  const uint32_t id = previews(1);
  g_debugMenu = true;
  // The type bytes read 1001, which is in range, so it is the length of 6, below the 8 needed,
  // that ends the comparison.
  memChFDA(&dbGetCatPtr(id)->itemData, 1, ieMediaInfo, 6, "\x03\xE9\0\0\x01\x2C");
  EXPECT_EQ(dbCheckCatBlobs(id, false, 0, false), stOk);
}

// The check runs as a catalog task beside the user interface, whose memory
// quota may unload catalogs at any moment: while the check walks the item
// table and decodes previews, the catalog stays loaded.
TEST_F(blobChecksFixture, TheCatalogStaysLoadedWhileItIsChecked) {
  const uint32_t id = previews(300);
  // The decoder hook tries the unload in the middle of the walk, while the check holds its use
  // mark on the catalog.
  g_unloadDuringDecode = id;
  ASSERT_EQ(dbCheckCatBlobs(id, true, 0, false), stOk);
  EXPECT_NE(g_unloadStatus, stOk) << "the unload is refused";
  EXPECT_EQ(g_decodedIds.size(), 300u);
  EXPECT_FALSE(dbCatTestUse(id, catUseItemStore)) << "the mark goes with the check";
  EXPECT_EQ(dbUnloadCatalog(id, false, false, nullptr), stOk);
}

TEST_F(blobChecksFixture, UnknownCatalogAndCancel) {
  EXPECT_EQ(dbCheckCatBlobs(9999, false, 0, false), stInvalid);
  uiProgress p{};
  p.countText = [](uint32_t, uint64_t) {};
  // Progress is reported at positions 0, 77 and 154, after the item there has been handled.
  // Cancelling at 154 therefore leaves 155 items decoded.
  p.barPosition = [](uint32_t, uint64_t pos) -> statusCode { return pos >= 154 ? stCancelled : stOk; };
  setUiProgress(&p);
  EXPECT_EQ(dbCheckCatBlobs(previews(300), true, 5, false), stCancelled);
  EXPECT_EQ(g_decodedIds.size(), 155u) << "the walk ends at the third mark";
  // TearDown does not reset the progress hooks, so the test does it itself.
  setUiProgress(nullptr);
}

}  // namespace
