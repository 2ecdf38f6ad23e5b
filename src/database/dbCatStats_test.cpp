/*
 * Checks the catalog statistics against small made-up catalogs. A catalog is added with a header
 * and a UUID, items and entries are loaded into it, dbCatInfo or dbCatStoredInfo fills a catStats,
 * and its fields or the report text are compared. Blob presence and the audio text size come from
 * hooks that answer from two globals, so a test sets those before it counts. Tests that compare
 * the time in the report overwrite elapsed first, because a count records its real duration.
 */
#include "database/dbCatStats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "database/dbCatHeader.h"
#include "database/dbCodes.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/dbScanSettings.h"
#include "system/fileTypeEngine.h"
#include "dbCatalogs.h"
#include "logCapture.h"

namespace {

// Global because the hook lambdas capture nothing. The catalog ID is not part of the key, so two
// catalogs in one test would share these blobs.
std::set<std::pair<uint32_t, uint32_t>> g_blobs;  // (preview item, kind)
uint32_t g_audioTextSize = 0;

// Both structs start value-initialized, so only the two hooks assigned here are set. The audio
// hook answers g_audioTextSize for code 73 on a non-empty record and 0xFFFFFFFF for anything else.
void installHooks() {
  dbModuleHooks m{};
  m.hasBlob = [](uint32_t, uint32_t itemId, uint32_t kind) { return g_blobs.count({itemId, kind}) != 0; };
  dbSetModuleHooks(&m);
  dbAudioTagHooks r{};
  r.audioTagNumber = [](const uint8_t*, uint32_t length, uint32_t code) -> uint32_t {
    return code == 73 && length ? g_audioTextSize : 0xFFFFFFFFu;
  };
  dbSetAudioTagHooks(&r);
}

// The storage member is built before SetUp and destroyed after TearDown, so it outlives the hooks
// installed for the test. SetUp clears the globals because they would otherwise carry over from
// the test before.
struct statsFixture : ::testing::Test {
  dbTestStorage storage;
  void SetUp() override {
    g_blobs.clear();
    g_audioTextSize = 0;
    installHooks();
  }
  void TearDown() override {
    dbSetModuleHooks(nullptr);
    dbSetAudioTagHooks(nullptr);
  }
  // A catalog with a UUID of its own and, with previews, a BLOB section.
  uint32_t catalog(bool previews = false, uint32_t options = 0) {
    CatHeader h = dbTestHeader();
    if (previews) h.blobZoneSize = 4096;
    h.catOptions = options;
    // Static, so the number goes on counting across tests and no two catalogs made here share a
    // UUID. A repeated one would set uuidNotUnique and add a line to the report. The text is 38
    // characters long and fits the buffer.
    static int n = 0;
    char uuid[64];
    std::snprintf(uuid, sizeof uuid, "{00000000-0000-0000-0000-%012d}", ++n);
    return dbTestAdd(h, {{ceUuid, uuid}});
  }
};

// The type code and the dates stay 0; a test that needs them sets them afterwards. A colour label
// is passed inside flags, shifted by itemFlagLabelShift.
itemInfo file(uint32_t id, uint64_t size, uint32_t flags = 0, uint32_t parent = 0) {
  return itemInfo{id, parent, size, flags, 0, 0, 0, 0};
}

// High byte first: 4000 is 0x0FA0 and gives the bytes 0F A0. le32 below copies the host's own byte
// order instead, so it is little-endian only on a little-endian machine.
std::string be16(uint16_t v) { return std::string{char(v >> 8), char(v & 0xFF)}; }
std::string le32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// The elapsed argument shows up only while s.elapsed is 0.
std::string report(const catStats& s, uint32_t elapsed = 0) {
  strBlock out{};
  catCntReport(&out, s, elapsed);
  return dbTestUtf8(out);
}

TEST_F(statsFixture, TwoPhotosAndAnMp3InEveryOrderOfIds) {
  // Must start in ascending order: next_permutation returns false after the last ordering, so only
  // a sorted start visits all six.
  std::array<uint32_t, 3> ids{1, 2, 3};
  do {
    const uint32_t id = catalog();
    // ids[0], ids[1]: the JPEG files; ids[2]: the MP3; the store in ascending order.
    std::vector<std::pair<uint32_t, std::string>> names = {
        {ids[0], "a.jpg"}, {ids[1], "b.jpg"}, {ids[2], "c.mp3"}};
    std::sort(names.begin(), names.end());
    // sizes[k] is the size of item k: 1000 for the first JPEG, 3000 for the second, 500 for the
    // MP3. With ids {2, 3, 1} the items 1, 2, 3 get 500, 1000, 3000. The totals must be the same
    // in every order.
    const uint64_t sizes[4] = {0, ids[0] == 1 ? 1000u : ids[1] == 1 ? 3000u : 500u,
                               ids[0] == 2 ? 1000u : ids[1] == 2 ? 3000u : 500u,
                               ids[0] == 3 ? 1000u : ids[1] == 3 ? 3000u : 500u};
    dbTestLoadItems(id, {file(1, sizes[1]), file(2, sizes[2]), file(3, sizes[3])},
                    {{names[0].first, ieName, names[0].second},
                     {names[1].first, ieName, names[1].second},
                     {names[2].first, ieName, names[2].second}});
    catStats s{};
    ASSERT_EQ(dbCatInfo(id, &s, true), stOk);
    EXPECT_EQ(s.photos, 2u) << ids[0] << ids[1] << ids[2];
    EXPECT_EQ(s.photoBytes, 4000u);
    EXPECT_EQ(s.audioFiles, 1u) << "the last item is counted too";
    EXPECT_EQ(s.audioBytes, 500u);
    EXPECT_EQ(s.detailed, 1);
  } while (std::next_permutation(ids.begin(), ids.end()));
}

// Item 1 is an archive and a folder at once, which counts as opened; item 3 has the archive flag
// alone and counts as unopened with its 900 bytes. Item 2 goes to the archived totals only, so the
// photo total is just the 50 bytes of item 4.
TEST_F(statsFixture, ArchivesAndItemsInsideThem) {
  const uint32_t id = catalog();
  dbTestLoadItems(id,
                  {file(1, 700, itemFlagArchive | itemFlagFolder), file(2, 300, itemFlagInArchive, 1),
                   file(3, 900, itemFlagArchive), file(4, 50)},
                  {{1, ieName, "a.zip"}, {2, ieName, "in.jpg"}, {3, ieName, "b.zip"}, {4, ieName, "x.jpg"}});
  catStats s{};
  ASSERT_EQ(dbCatInfo(id, &s, true), stOk);
  EXPECT_EQ(s.openedArchives, 1u);
  EXPECT_EQ(s.unopenedArchives, 1u);
  EXPECT_EQ(s.unopenedArchiveBytes, 900u);
  EXPECT_EQ(s.archivedItems, 1u);
  EXPECT_EQ(s.archivedBytes, 300u);
  EXPECT_EQ(s.photos, 1u) << "the JPEG inside the archive is not a photo";
  EXPECT_EQ(s.photoBytes, 50u);
}

TEST_F(statsFixture, EmptyCatalogAndEligibleLines) {
  const uint32_t id = catalog();
  dbTestLoadItems(id, {});
  catStats s{};
  ASSERT_EQ(dbCatInfo(id, &s, false), stOk);
  // With a time of its own in the record, the 7 passed to the report would not be shown.
  s.elapsed = 0;
  EXPECT_EQ(report(s, 7), "catCnt: ID:" + std::to_string(id) + " (7ms)");

  // No photo, video or PDF previews: 0 of 0 for none, 100 of 0 for some.
  dbTestLoadItems(id, {file(1, 10), file(2, 10)},
                  {{1, ieName, "a.jpg"}, {1, ieExif, std::string(40, '\0')}, {2, ieName, "b.txt"}});
  ASSERT_EQ(dbCatInfo(id, &s, true), stOk);
  EXPECT_EQ(s.eligibleWithoutPreview, 1u);
  EXPECT_NE(report(s).find("eligibleWithoutPrv: 1 (100% of 0)"), std::string::npos) << report(s);
  dbTestLoadItems(id, {file(1, 10)}, {{1, ieName, "b.txt"}});
  // The same record is filled again, so this also checks that the 1 from the previous count does
  // not linger.
  ASSERT_EQ(dbCatInfo(id, &s, true), stOk);
  EXPECT_NE(report(s).find("eligibleWithoutPrv: 0 (0% of 0)"), std::string::npos);
  EXPECT_EQ(report(s).find("NOT unique"), std::string::npos);

  // Another catalog with the same UUID.
  const uint32_t copy = dbTestAdd(dbTestHeader(), {{ceUuid, dbCatEntry(id, ceUuid)}});
  // The items are unchanged; the mark comes from comparing with the other catalogs in the list, so
  // it takes a new count to appear.
  ASSERT_EQ(dbCatInfo(id, &s, true), stOk);
  EXPECT_EQ(s.uuidNotUnique, 1);
  s.elapsed = 0;  // a loaded machine can take a millisecond or more
  EXPECT_NE(report(s).find(" (0ms)\r\n\tCatalogUUID is NOT unique!!\n\n"), std::string::npos) << report(s);
  (void)copy;
}

TEST_F(statsFixture, ReportOfEveryFeatureClassAndText) {
  const uint32_t id = catalog(true, (1u << 30) | (1u << 31));
  ScanSettings st{};
  st.prfScnFFmpegReadThumbnail = 1;
  st.prfScnIgnoreXMPinMOV = 1;
  st.prfScnXpdfReadContent = 1;
  ASSERT_EQ(optStoreCatalogScanSettings(id, st), stOk);
  const std::string exif(40, '\0');
  const uint32_t label = 3u << itemFlagLabelShift;
  // 1 PDF, 2 EPUB, 3 comic, 4 MOV, 5 JPEG, 6 RAW, 7 MP3, 8 XMP, 9 EXE, 10 sequence,
  // 11 a text file, 12 a renamed JPEG whose previews are those of item 5 (it
  // is the one item that could have a preview and has none of its own).
  std::vector<itemInfo> items = {file(1, 1000), file(2, 2000), file(3, 3000), file(4, 4000),
                                 file(5, 5000, label), file(6, 6000), file(7, 7000), file(8, 80),
                                 file(9, 9000), file(10, 100), file(11, 110), file(12, 120)};
  // Set by hand because file() leaves the type code 0.
  items[9].typeCode = ftCode("META");
  for (auto& it : items) it.created = 1000 + it.itemId, it.modified = 2000 + it.itemId;
  items[0].created = 0;  // 0 dates are left out
  CatHeader* h = dbGetCatPtr(id);
  memFreeDA(&h->itemTable);
  dbTestLoadItems(id, {}, {});
  // Appended in ID order, so item n sits at index n - 1; the preview loop below relies on that.
  // The header's itemCount is then set to match the table.
  for (const itemInfo& it : items) memAppendDA(&h->itemTable, &it);
  h->itemCount = items.size();
  // Grouped by item in ascending ID order. Items 10, 11 and 12 carry a tagged entry, which gives
  // "CMC: 3"; only item 12 names a preview item, which gives "moved: 1".
  const dbTestEntry entries[] = {
      {1, ieName, "d.pdf"}, {1, ieDocText, "hello"},
      {2, ieName, "b.epub"}, {2, ieDocText, "a longer text"},
      {3, ieName, "c.cbz"},
      {4, ieName, "m.mov"}, {4, ieComment, "nice"}, {4, ieMediaInfo, be16(4000) + "xx"}, {4, ieExif, exif},
      {5, ieName, "p.jpg"}, {5, ieTags, "a\nb"}, {5, ieMediaInfo, be16(1500)}, {5, ieIptc, exif},
      {6, ieName, "r.nef"}, {6, ieExif, exif},
      {7, ieName, "s.mp3"}, {7, ieAudioTags, std::string(20, 'x')},
      {8, ieName, "p.xmp"},
      {9, ieName, "t.exe"}, {9, ieVersion1, "1.0"},
      {10, ieName, "shot.sequence"}, {10, ieTagged, dbTestTagged(tvContainerItems, le32(25))},
      {11, ieName, "e.txt"}, {11, ieDocText, ""}, {11, ieTagged, dbTestTagged(tvLens, "L")},
      {12, ieName, "q.jpg"}, {12, ieOriginalName, "orig.jpg"}, {12, ieExif, exif},
      {12, ieTagged, dbTestTagged(tvPreviewItem, le32(5))},
  };
  for (const auto& e : entries)
    memChFDA(&h->itemData, e.itemId, e.type, static_cast<uint32_t>(e.bytes.size()), e.bytes.data());
  // Item 7's tag record is 20 bytes long, so 21 is the smallest claim that exceeds it. The count
  // must log this once and still succeed.
  g_audioTextSize = 21;  // the record claims more text than it holds
  // A preview is entered both in the hook's set and in the item's flags. Item 12 is left out on
  // purpose: it is the one expected as eligible without a preview.
  for (uint32_t item : {1u, 3u, 4u, 5u, 6u, 7u}) {
    g_blobs.insert({item, blobKindPreview});
    static_cast<itemInfo*>(memAtDA(&h->itemTable, item - 1))->flags |= itemFlagPreview;
  }
  // The set is keyed by item and kind, so item 7 now has a preview and an audio blob side by side.
  g_blobs.insert({7, blobKindAudio});

  logCapture log(1);
  catStats s{};
  ASSERT_EQ(dbCatInfo(id, &s, true), stOk);
  EXPECT_EQ(log.count("catCnt: totalTextSize exceeds record!! "), 1u);
  s.elapsed = 12;
  // Sizes are divided by 1024: the photos are items 5, 6 and 12, 5000 + 6000 + 120 = 11120 bytes,
  // shown as 10.9 KB. The texts "hello" and "a longer text" give 5 + 13 = 18 bytes, largest 13,
  // mean 9; the empty text of item 11 is counted apart from those 2.
  const std::string expected =
      "Catalog :\n\ncatCnt: ID:" + std::to_string(id) +
      "; BLOBs; PDFcnt; PDFthmb; mvInf; MOVmeta; mvThmb; picInf; picMeta; picThmb; rawMeta; rawThmb; "
      "audioMeta; audioCover; audioPrv; bookMeta; bookThmb; comixThmb; xmpSidecars; _stSettings; _mvFFmpeg; "
      "_movNoXMP; _xpdf; cmnts; tags; lbls; CMC; _moved; version; rlvd(xcf) (12ms)"
      "\r\n txtCnt: 2 (18 bytes; 0 bytes/13 bytes/9 bytes), empty 1"
      "\n\narchives: 0, unopened 0, 0 bytes\narchived: 0, 0 bytes\nphoto: 3, 10.9 KB\nvideo: 1, 3.9 KB"
      "\naudio: 1, 6.8 KB\npdf: 1, 1.0 KB\nbooks: 2, 4.9 KB\napp: 1, 8.8 KB\nsequences: 1 (25 images)"
      "\ncommented: 1 renamed: 1 labeled: 1 tags: 1 CMC: 3 moved: 1 swpdMp3: 1 | 0.4 KB/0 bytes"
      "\n\ncrDates - min: ";
  const std::string text = report(s);
  // Only the part up to the first date is compared as text; the dates are checked below as raw
  // numbers.
  EXPECT_EQ(text.substr(0, expected.size()), expected) << text;
  EXPECT_NE(text.find("\n\neligibleWithoutPrv: 1 (20% of 5)"), std::string::npos) << text;
  // Item 1 has no creation date, so the earliest is item 2's, 1000 + 2. Its modification date was
  // kept, so that range starts at 2001.
  EXPECT_EQ(s.firstCreated, 1002u);
  EXPECT_EQ(s.lastCreated, 1012u);
  EXPECT_EQ(s.firstModified, 2001u);
  EXPECT_EQ(s.lastModified, 2012u);
  EXPECT_EQ(s.features[cfOtherDocText], 1);
  EXPECT_EQ(s.features[cfOriginalNames], 1);
  EXPECT_EQ(s.features[cfXpdfContent], 1);
  EXPECT_EQ(s.features[cfComicMeta], 0);
  EXPECT_EQ(s.previewsSuggested, 1) << "1 of 5 is more than a twelfth";
}

TEST_F(statsFixture, StoredStatisticsOfNinetySixBytesOnly) {
  const uint32_t id = catalog(true);
  dbTestLoadItems(id, {file(1, 42)}, {{1, ieName, "a.jpg"}});
  std::string e(96, '\0');
  // memcpy writes the values at their byte offsets in host order. Each count at 4 + 4k belongs to
  // the byte total at 40 + 8k: the archives, k = 4, are at 20 and 72. All values differ, so a
  // mixed-up offset shows. The stored 9 photos also differ from the single one in the item table,
  // which tells stored figures from counted ones.
  const auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&e[at], &v, 4); };
  const auto put64 = [&](size_t at, uint64_t v) { std::memcpy(&e[at], &v, 8); };
  put32(4, 7), put32(8, 8), put32(12, 9), put32(20, 10), put32(24, 11);
  put64(40, 4000), put64(48, 4800), put64(56, 5600), put64(72, 7200), put64(80, 8000);
  ASSERT_EQ(dbSetCatEntry(id, catStoredStatsEntry, e.data(), 96), stOk);
  catStats s{};
  ASSERT_EQ(dbCatStoredInfo(id, &s), stOk);
  EXPECT_EQ(s.catalogId, id);
  EXPECT_EQ(s.hasPreviews, 1);
  EXPECT_EQ(s.detailed, 1);
  EXPECT_EQ((std::array<uint32_t, 5>{s.audioFiles, s.videos, s.photos, s.unopenedArchives, s.pdfs}),
            (std::array<uint32_t, 5>{7, 8, 9, 10, 11}));
  EXPECT_EQ((std::array<uint64_t, 5>{s.audioBytes, s.videoBytes, s.photoBytes, s.unopenedArchiveBytes, s.pdfBytes}),
            (std::array<uint64_t, 5>{4000, 4800, 5600, 7200, 8000}));

  // 95 bytes: counted anew from the items.
  ASSERT_EQ(dbSetCatEntry(id, catStoredStatsEntry, e.data(), 95), stOk);
  // s still holds the stored figures, so 1 photo of 42 bytes proves that they were replaced.
  ASSERT_EQ(dbCatStoredInfo(id, &s), stOk);
  EXPECT_EQ(s.photos, 1u);
  EXPECT_EQ(s.photoBytes, 42u);
  EXPECT_EQ(dbCatStoredInfo(9999, &s), stNotFound);
  EXPECT_EQ(dbCatInfo(9999, &s, true), stNotFound);
}

// Checks the layout alone, without a catalog. A feature's byte is 7 plus its enum value:
// cfComicPreview is 22 and lands on 29, cfXpdfContent is 31 and lands on 38, right before detailed
// at 39. Inserting or reordering a feature shifts these positions.
TEST_F(statsFixture, ContentMarksAtTheirBytePositions) {
  catStats s{};
  s.catalogId = 0x04030201;
  s.hasPreviews = 1;
  s.markedForRepair = 1;
  s.features[cfPdfText] = 1;
  s.features[cfComicPreview] = 1;
  s.features[cfMoved] = 1;
  s.features[cfXpdfContent] = 1;
  s.detailed = 1;
  s.previewsSuggested = 1;
  s.uuidNotUnique = 1;
  uint8_t b[sizeof s];
  std::memcpy(b, &s, sizeof s);
  const std::vector<size_t> set = {4, 5, 7, 29, 33, 38, 39, 224, 225};
  // Starts at 4 because bytes 0 to 3 hold the catalog ID, checked below as little-endian. Every
  // byte outside the set must be 0, so a field that moves by one byte fails twice.
  for (size_t i = 4; i < sizeof b; ++i)
    EXPECT_EQ(b[i], std::count(set.begin(), set.end(), i) ? 1 : 0) << "byte " << i;
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(b[3], 4);
}

TEST_F(statsFixture, ShortAndHostileEntriesAreLeftOut) {
  const uint32_t id = catalog(true);
  std::string badTagged = dbTestTagged(tvPreviewItem, le32(9));
  badTagged.resize(6);  // the value runs past the entry
  // Item 1 has a one-byte media entry, an empty tag record and the cut tagged entry; item 2 has an
  // empty name and a preview reference of two bytes instead of four. Neither reference may count
  // as moved. The media entry still sets its mark, though its type is not read. ID 77 has an entry
  // but no item, which makes it the orphan.
  dbTestLoadItems(id, {file(1, 10), file(2, 20)},
                  {{1, ieName, "a.mov"}, {1, ieMediaInfo, "x"}, {1, ieAudioTags, ""},
                   {1, ieTagged, badTagged}, {2, ieName, ""}, {2, ieTagged, dbTestTagged(tvPreviewItem, "ab")},
                   {77, ieName, "orphan.jpg"}});
  catStats s{};
  ASSERT_EQ(dbCatInfo(id, &s, true), stOk);
  EXPECT_EQ(s.moved, 0u);
  EXPECT_EQ(s.features[cfMovieInfo], 1);
  EXPECT_EQ(s.eligibleWithoutPreview, 0u) << "a media type not read counts as none";
  EXPECT_EQ(s.orphaned, 1u);
  EXPECT_NE(report(s).find("\nillegally orphaned items: 1"), std::string::npos);
}

TEST_F(statsFixture, LabelsQuickAnswerAndTheLog) {
  const uint32_t id = catalog();
  dbTestLoadItems(id, {file(1, 10), file(2, 10, 5u << itemFlagLabelShift)}, {{1, ieName, "a.jpg"}});
  EXPECT_TRUE(dbCatHasLabels(id));
  // Opened before the count, since dbCatInfo itself writes the report line that is checked below.
  logCapture log(1);
  catStats s{};
  ASSERT_EQ(dbCatInfo(id, &s, false), stOk);
  EXPECT_EQ(s.features[cfLabels], 1) << "item 2 has no entries: the label comes from the table";
  EXPECT_EQ(s.detailed, 0);
  EXPECT_EQ(log.count("catCnt: ID:"), 1u);
  // Loaded again without the labelled item, so the answer must turn to false; an unknown catalog
  // also answers false.
  dbTestLoadItems(id, {file(1, 10)}, {{1, ieName, "a.jpg"}});
  EXPECT_FALSE(dbCatHasLabels(id));
  EXPECT_FALSE(dbCatHasLabels(9999));
}

}  // namespace
