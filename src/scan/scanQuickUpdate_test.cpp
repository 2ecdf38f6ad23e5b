/*
 * Checks what a file of an update takes over from its old catalog item and when it has to be read
 * again. The expectation rows run scnQuickUpdateExpect on its own; the fixture's tests build the
 * old item arrays and the old entry store in memory, make a new item with file() and send it
 * through scnQuickUpdateReuse by way of reuse(). Copies land in own.itemData under the new item's
 * id, where entry() looks them up. Old items must be added before the reuse meant to find them,
 * and the parts hook is set in SetUp because it names the entry types and preview kinds of a file
 * type.
 */
#include "scan/scanQuickUpdate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "catalogfiles/blobSection.h"
#include "core/stringStores.h"
#include "logCapture.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "scan/scanRead.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"
#include "testEnv.h"

namespace {

constexpr uint32_t kate = blobKindPreview, ludo = 0x6C75646F;
constexpr uint32_t exif = 0x10006, iptc = 0x10005, mediaInfo = 0x10002, audioTags = 0x10001;

// The parts of the kinds the tests use, as the generator client's table gives them.
statusCode parts(const strBlock&, uint32_t code, uint32_t* k1, uint32_t* k2, uint32_t t[3], scnEntryCheck*) {
  if (code == ftCode(".WAV") || code == ftCode(".MP3")) {
    *k1 = kate, *k2 = ludo;
    t[0] = audioTags, t[1] = 11, t[2] = iptc;
  } else if (code == ftCode(".TXT")) {
    t[0] = 9;
  } else {
    *k1 = kate;
    // Any code not named above lands here, so .XLS, .CBZ and .XYZ start with a preview kind and
    // two entry types as well. Slots left unset keep the caller's zero, which is why the reuse
    // record has to be zeroed beforehand.
    t[0] = exif, t[1] = iptc;
  }
  return stOk;
}

// ---- expectations ---------------------------------------------------------------------------

TEST(quickUpdateExpect, ByKindAndMarks) {
  scanForm all{};
  all.imgPreviews = all.imgInfos = all.imagesWanted = all.moviePreviews = all.movieInfos = all.mp3Tags = 1;
  all.textPreviews = all.scnXpdfReadContent = all.scnXpdfReadThumbnail = 1;
  scanForm none{};
  // The expectations and the cleared columns are separate answers. Switches that are off clear the
  // kinds, as in "audio, nothing on"; a content mark only drops the expectation, as in "audio with
  // its tags and cover", where both expectations are 0 and nothing is cleared. "wave" shows them
  // mixed: no preview is expected and its kinds are cleared, while its entry types stay.
  struct row {
    const char* what;
    const char* code;
    const scanForm* form;
    std::vector<uint32_t> marks;
    uint8_t preview, metadata, mediaInfo;
    bool previewsCleared, entriesCleared;
  } rows[] = {
      {"audio", ".MP3", &all, {}, 1, 1, 1, false, false},
      {"audio with its tags and cover", ".MP3", &all, {scnMarkAudioMeta, scnMarkAudioCover}, 0, 0, 0, false, false},
      {"wave", ".WAV", &all, {}, 0, 1, 1, true, false},
      {"audio, nothing on", ".MP3", &none, {}, 0, 0, 0, true, true},
      {"video", ".MOV", &all, {}, 1, 1, 1, false, false},
      {"video with movie metadata", ".MOV", &all, {scnMarkMovieMeta, scnMarkMovieThumbs}, 0, 0, 1, false, false},
      {"other video with infos", ".AVI", &all, {scnMarkMovieInfo}, 1, 0, 0, false, false},
      {"image", ".JPG", &all, {}, 1, 1, 1, false, false},
      {"image with thumbs and infos", ".JPG", &all, {scnMarkPictureThumbs, scnMarkPictureInfo}, 0, 0, 0, false, false},
      {"image with metadata", ".JPG", &all, {scnMarkPictureMeta}, 1, 0, 1, false, false},
      {"image, nothing on", ".JPG", &none, {}, 0, 0, 0, true, true},
      {"raw", ".NEF", &all, {}, 1, 1, 1, false, false},
      {"raw with its metadata", ".NEF", &all, {scnMarkRawMeta}, 1, 0, 0, false, false},
      {"pdf", ".PDF", &all, {}, 1, 1, 1, false, false},
      {"pdf with content and thumbs", ".PDF", &all, {scnMarkPdfContent, scnMarkPdfThumbs}, 0, 0, 0, false, false},
      {"spreadsheet", ".XLS", &all, {}, 0, 0, 0, true, true},
      {"book", ".CBZ", &all, {}, 1, 0, 1, false, false},
      {"other", ".XYZ", &all, {}, 0, 0, 0, false, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    uint8_t marks[scnContentMarks] = {};
    for (uint32_t m : r.marks) marks[m] = 1;
    // A new zeroed record for each row, otherwise kinds and types of the row before would stay in
    // the slots that parts() does not set.
    scnReuse u{};
    strBlock path = strFromView(u"/vol/file");
    // The parts are filled in first because scnQuickUpdateExpect only clears kinds and types; run
    // the other way round, the two cleared columns would test nothing.
    parts(path, ftCode(r.code), &u.previewKinds[0], &u.previewKinds[1], u.entryTypes, &u.check);
    scnQuickUpdateExpect(*r.form, marks, ftCode(r.code), path, &u);
    memFreeDA(&path);
    EXPECT_EQ(u.previewExpected, r.preview);
    EXPECT_EQ(u.metadataExpected, r.metadata);
    EXPECT_EQ(u.mediaInfoExpected, r.mediaInfo);
    EXPECT_EQ(u.previewKinds[0] == 0, r.previewsCleared);
    EXPECT_EQ(u.entryTypes[0] == 0, r.entriesCleared);
  }
}

// ---- reuse over an old catalog ----------------------------------------------------------------

class reuseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", testenv::freshDir("config").c_str(), 1);
    optReleaseRecord();
    scnGeneratorHooks h{};
    h.quickUpdateParts = parts;
    scnSetGeneratorHooks(&h);
    r.own = &own;
    r.isUpdate = 1;
    r.form.useQuickUpdate = 1;
    r.form.imgInfos = r.form.imagesWanted = r.form.mp3Tags = 1;
    r.oldContentMarks[scnMarkComments] = 1;
    memInitDA(&own.oldItems, sizeof(itemInfo), 16, false);
    memInitDA(&own.oldUserItems, sizeof(itemInfo), 16, false);
    memInitFDA(&own.oldData, 4096, false);
    memInitFDA(&own.itemData, 4096, false);
  }
  void TearDown() override {
    if (own.previewWriter) blobCloseWriter(own.previewWriter);
    blobInit(&own.oldBlobs);
    scanOwnedFree(&own);
    scnSetGeneratorHooks(nullptr);
    optReleaseRecord();
  }
  // An old item with a name, metadata, media info and a comment, in both
  // arrays as scnQu makes them (the metadata one in ascending size).
  uint32_t oldItem(const char* name, uint64_t size, uint32_t created, uint32_t modified, uint32_t label = 0,
                   const char* comment = "comment", uint32_t flags = 0) {
    itemInfo it{};
    // Ids follow the order of the calls, 1 for the first, and stay with the item when the sort
    // below moves its row. A test may therefore name an old item by its call number, but not by
    // its row.
    it.itemId = uint32_t(own.oldItems.count) + 1;
    it.size = size;
    it.created = created;
    it.modified = modified;
    it.flags = itemFlagMetadata | itemFlagComment | label | flags;
    memAppendDA(&own.oldItems, &it);
    auto* first = reinterpret_cast<itemInfo*>(own.oldItems.data);
    // The lookup by size needs ascending sizes, so the array is sorted again after each append.
    // The sort is stable: items of one size, such as Photo.jpg and photo.jpg, keep the order in
    // which they were added.
    std::stable_sort(first, first + own.oldItems.count, [](const itemInfo& a, const itemInfo& b) { return a.size < b.size; });
    // The sort may have moved rows, so an index made by an earlier lookup would point at the wrong
    // items; an empty one takes its place. The user-data array gets the same treatment below,
    // together with its by-date flag.
    own.oldIndex = oldItemIndex{};
    memAppendDA(&own.oldUserItems, &it);
    own.oldUserByDate = false;
    own.oldUserIndex = oldItemIndex{};
    memAFDae(&own.oldData, it.itemId, 1, uint32_t(std::strlen(name)), name);
    memAFDae(&own.oldData, it.itemId, 2, uint32_t(std::strlen(comment)), comment);
    memAFDae(&own.oldData, it.itemId, iptc, 4, "ipt1");
    // The length is given as 4 because the bytes contain a zero; strlen would stop after two.
    memAFDae(&own.oldData, it.itemId, mediaInfo, 4, "\x03\xE9\0\x01");
    // The text carries the item's name, so a test can tell from the copied entry which of several
    // old items was chosen.
    std::string e = "exif of " + std::string(name);
    memAFDae(&own.oldData, it.itemId, exif, uint32_t(e.size()), e.data());
    return it.itemId;
  }
  itemInfo file(uint64_t size, uint32_t created, uint32_t modified) {
    itemInfo i{};
    // New ids come from the record's own count and may equal old ones: the first file and the
    // first old item both have id 1. They do not mix, since old entries sit in own.oldData and
    // copies in own.itemData.
    i.itemId = ++r.itemCount;
    i.size = size;
    i.created = created;
    i.modified = modified;
    return i;
  }
  // Runs one file through the reuse with the type code taken from its path, and expects that no
  // copy failed. The result tells only whether the file's data was taken over; with false, user
  // data may still have been copied, so tests look at entry() as well.
  bool reuse(itemInfo* it, const char16_t* name, bool skipped = false, bool birth = true) {
    strBlock p = strFromView(std::u16string(u"/vol/") + name);
    uint32_t code = 0;
    ftTypeCodeOfPath(p, &code);
    statusCode st = stOk;
    bool taken = scnQuickUpdateReuse(it, &r, p, name, code, skipped, birth, &st);
    memFreeDA(&p);
    EXPECT_EQ(st, stOk);
    return taken;
  }
  std::string entry(uint32_t id, uint32_t type) {
    uint8_t* d = nullptr;
    uint32_t n = 0;
    // A missing entry gives "-", which keeps it apart from an entry that exists but is empty.
    if (memGetFDA(&own.itemData, id, type, &n, &d) != stOk) return "-";
    return std::string(reinterpret_cast<char*>(d), n);
  }

  scanOwned own;
  ScanRecord r{};
};

TEST_F(reuseTest, UnchangedItemsAreTakenOver) {
  oldItem("a.jpg", 100, 5000, 6000);
  itemInfo f = file(100, 5000, 6060);  // modified exactly an hour apart
  EXPECT_TRUE(reuse(&f, u"a.jpg"));
  EXPECT_EQ(entry(f.itemId, exif), "exif of a.jpg");
  EXPECT_EQ(entry(f.itemId, 2), "comment");
  EXPECT_TRUE(f.flags & itemFlagMetadata);
  EXPECT_TRUE(f.flags & itemFlagComment);
  EXPECT_EQ(r.counters.quickUpdateReused, 1u);
  // Another size, or dates 59 minutes apart: no old item.
  itemInfo g = file(101, 5000, 6000);
  EXPECT_FALSE(reuse(&g, u"a.jpg"));
  itemInfo h = file(100, 5000, 6059);
  EXPECT_FALSE(reuse(&h, u"a.jpg"));
}

// With the switch off the file is to be read again, so its metadata must not be copied, while
// comment and label must still reach the new item.
TEST_F(reuseTest, QuickUpdateOffKeepsTheUsersData) {
  r.form.useQuickUpdate = 0;
  oldItem("a.jpg", 100, 5000, 6000, 0x300);
  itemInfo f = file(100, 5000, 6000);
  EXPECT_FALSE(reuse(&f, u"a.jpg"));  // read again
  EXPECT_EQ(entry(f.itemId, exif), "-");
  EXPECT_EQ(entry(f.itemId, 2), "comment");
  EXPECT_EQ(f.flags & itemFlagLabelMask, 0x300u);
  // Without any user-data mark the old catalog is not asked.
  r.oldContentMarks[scnMarkComments] = 0;
  itemInfo changed = file(999, 5000, 7000);
  EXPECT_FALSE(reuse(&changed, u"a.jpg"));
  EXPECT_EQ(entry(changed.itemId, 2), "-");
  // With one, a changed file (other size and modification date) keeps its
  // comment by its created date and name.
  r.oldContentMarks[scnMarkLabels] = 1;
  // Created 5060 is exactly 60 minutes after 5000, and A.JPG equals a.jpg when case is ignored.
  // Size 999 and modification date 7000 fit no old item, so only the lookup in the user-data array
  // can find it.
  itemInfo again = file(999, 5060, 7000);
  EXPECT_FALSE(reuse(&again, u"A.JPG"));
  EXPECT_EQ(entry(again.itemId, 2), "comment");
  EXPECT_EQ(r.counters.userDataHits, 1u);  // the first came with the old item's match
}

// The user data of a file read afresh comes from the old item of that file
// only: the created date within the hour, the name (exact case first), the
// folder, archive and in-archive flags; inside archives also size and
// modification date; where a side has no created date, size and
// modification date instead.
TEST_F(reuseTest, UserDataComesFromTheSameFileOnly) {
  // With QuickUpdate off each row has to end in false, and the copied comment alone shows which
  // old item was chosen.
  r.form.useQuickUpdate = 0;
  // Two items share this name and differ in size and dates. Created 9000 leads to the second and
  // 5060 to the first (60 minutes off), while 5059 and 12000 fit neither and leave the new file
  // without a comment.
  oldItem("IMG_0001.JPG", 100, 5000, 6000, 0, "first folder's");
  oldItem("IMG_0001.JPG", 200, 9000, 9500, 0, "second folder's");
  oldItem("Photo.jpg", 300, 20000, 20000, 0, "upper");
  oldItem("photo.jpg", 300, 20000, 20000, 0, "lower");
  oldItem("member.jpg", 400, 30000, 30000, 0, "in the zip", itemFlagInArchive);
  oldItem("Album", 0, 40000, 40000, 0, "a folder", itemFlagFolder);
  oldItem("undated.jpg", 500, 0, 50000, 0, "undated");
  struct row {
    const char* what;
    const char16_t* name;
    uint64_t size;
    uint32_t created, modified, flags;
    bool birthTime;
    const char* comment;
  } rows[] = {
      {"a changed file of the second folder", u"IMG_0001.JPG", 777, 9000, 9900, 0, true, "second folder's"},
      {"a new file of that name", u"IMG_0001.JPG", 777, 12000, 12000, 0, true, "-"},
      {"created an hour later", u"IMG_0001.JPG", 777, 5060, 6000, 0, true, "first folder's"},
      {"created 59 minutes later", u"IMG_0001.JPG", 100, 5059, 6000, 0, true, "-"},
      {"exact case wins", u"photo.jpg", 1, 20000, 1, 0, true, "lower"},
      {"then any case", u"PHOTO.JPG", 1, 20000, 1, 0, true, "upper"},
      {"a member of the same size and date", u"member.jpg", 400, 30000, 30060, itemFlagInArchive, true, "in the zip"},
      {"a changed member", u"member.jpg", 401, 30000, 30000, itemFlagInArchive, true, "-"},
      {"the member's name outside the archive", u"member.jpg", 400, 30000, 30000, 0, true, "-"},
      {"a file named as a folder", u"Album", 5, 40000, 40000, 0, true, "-"},
      {"no birth time: size and modification date", u"IMG_0001.JPG", 200, 0, 9560, 0, false, "second folder's"},
      {"no birth time, modified since", u"IMG_0001.JPG", 200, 0, 9501, 0, false, "-"},
      {"an old item without a created date", u"undated.jpg", 500, 60000, 50000, 0, true, "undated"},
      {"an old item without a created date, changed", u"undated.jpg", 501, 60000, 50000, 0, true, "-"},
  };
  // Without a birth time the modification date decides: 9560 is 60 minutes from 9500 and matches,
  // 9501 is one minute off and does not. PHOTO.JPG has no exact partner and fits two items
  // ignoring case; the one added first, "upper", is expected.
  for (const row& w : rows) {
    itemInfo f = file(w.size, w.created, w.modified);
    f.flags = w.flags;
    EXPECT_FALSE(reuse(&f, w.name, false, w.birthTime)) << w.what;
    EXPECT_EQ(entry(f.itemId, 2), w.comment) << w.what;
  }
}

TEST(quickUpdateSizes, TheFirstRecordOfTheSize) {
  DA items{};
  memInitDA(&items, sizeof(itemInfo), 8, false);
  EXPECT_EQ(scnFindBySize(items, 5), -1);
  for (uint64_t size : {5, 7, 7, 7, 9}) {
    itemInfo it{};
    it.size = size;
    memAppendDA(&items, &it);
  }
  // The rows hold 5, 7, 7, 7, 9. Size 7 must give row 1, the first of its run, not just one of the
  // three; 8 falls into a gap, 4 lies before the first row and 10 behind the last, so all of these
  // give -1.
  for (auto [size, row] : std::initializer_list<std::pair<uint64_t, int64_t>>{{5, 0}, {7, 1}, {9, 4}, {8, -1}, {10, -1}, {4, -1}})
    EXPECT_EQ(scnFindBySize(items, size), row) << size;
  memFreeDA(&items);
}

// With qupdReuse 0 the old item is taken although the expected preview is missing; with 1 each
// expected part must have been found. In the log line each pair is expected/found, so prv:1/0 is
// the part that causes the refusal.
TEST_F(reuseTest, AllPartsSwitch) {
  oldItem("a.jpg", 100, 5000, 6000);
  r.form.imgPreviews = 1;  // a preview would be made now; the old item has none
  r.form.qupdReuse = 0;
  itemInfo f = file(100, 5000, 6000);
  EXPECT_TRUE(reuse(&f, u"a.jpg"));
  r.form.qupdReuse = 1;
  optSetBool(prfShowDebugMenu, 1);
  logCapture log(2);
  itemInfo g = file(100, 5000, 6000);
  EXPECT_FALSE(reuse(&g, u"a.jpg"));
  EXPECT_TRUE(log.has(
      "quickUpdate found insufficient data (1). proceeding with original scan. (md:1/1; mi:1/1; prv:1/0)"));
  // With the old catalog's picture thumbnails mark it is taken over.
  r.oldContentMarks[scnMarkPictureThumbs] = 1;
  itemInfo h = file(100, 5000, 6000);
  EXPECT_TRUE(reuse(&h, u"a.jpg"));
}

TEST_F(reuseTest, SkippedMetadataExpectsNothing) {
  r.form.qupdReuse = 1;
  r.form.moviePreviews = r.form.movieInfos = 1;
  oldItem("._clip.mov", 4096, 5000, 6000);
  itemInfo f = file(4096, 5000, 6000);
  // A .mov would expect a preview under these switches and the old item has none, so with
  // qupdReuse on only the skipped flag lets this reuse succeed.
  EXPECT_TRUE(reuse(&f, u"._clip.mov", true));
  // A wave file never expects a preview.
  r.form.imgPreviews = 1;
  oldItem("song.wav", 555, 5000, 6000);
  // Id 2 is song.wav, the second call, although its smaller size has moved it to row 0. oldItem()
  // stores no audio tags, and exif is not among the types parts() gives for a wave file, so the
  // entry is added by hand.
  memAFDae(&own.oldData, 2, audioTags, 2, "BB");
  itemInfo w = file(555, 5000, 6000);
  EXPECT_TRUE(reuse(&w, u"song.wav"));
}

// Names that differ only in letter case are two files here.
TEST_F(reuseTest, NamesDifferingInCase) {
  oldItem("Photo.jpg", 100, 5000, 6000);
  oldItem("photo.jpg", 100, 5000, 6000);
  itemInfo a = file(100, 5000, 6000), b = file(100, 5000, 6000);
  EXPECT_TRUE(reuse(&a, u"photo.jpg"));
  EXPECT_TRUE(reuse(&b, u"Photo.jpg"));
  EXPECT_EQ(entry(a.itemId, exif), "exif of photo.jpg");
  EXPECT_EQ(entry(b.itemId, exif), "exif of Photo.jpg");
  // Ignoring case only when no exact name exists.
  oldItem("Trip.JPG", 300, 5000, 6000);
  itemInfo c = file(300, 5000, 6000);
  EXPECT_TRUE(reuse(&c, u"trip.jpg"));
  EXPECT_EQ(entry(c.itemId, exif), "exif of Trip.JPG");
}

TEST_F(reuseTest, CreationDatesOnlyWhereBothHaveOne) {
  oldItem("a.jpg", 100, 5000, 6000);
  itemInfo f = file(100, 7777, 6000);
  EXPECT_FALSE(reuse(&f, u"a.jpg"));  // a birth time that differs
  // The item still carries created 7777 against the old 5000; it matches because the call says
  // that the file system gave no birth time, which takes the creation date out of the comparison.
  itemInfo g = file(100, 7777, 6000);
  EXPECT_TRUE(reuse(&g, u"a.jpg", false, false));  // the file system keeps no birth time
  r.ignoreCreationDates = 1;
  itemInfo h = file(100, 7777, 6000);
  EXPECT_TRUE(reuse(&h, u"a.jpg"));
}

TEST_F(reuseTest, OldPreviewsGoIntoTheNewSection) {
  r.form.imgPreviews = 1;
  r.form.qupdReuse = 1;
  const uint32_t id = oldItem("a.jpg", 100, 5000, 6000);
  // The old catalog's preview section, written and read back.
  blobWriter old{};
  ASSERT_EQ(blobOpenWriter(&old, false), stOk);
  // The four bytes FF D8 FF E0 are what lets a picture preview be taken over. The "!" ends the
  // last hex escape; a digit or a letter from A to F in its place would be read as part of it.
  ASSERT_EQ(blobAppend(&old, id, kate, 5, "\xFF\xD8\xFF\xE0!"), stOk);  // a JFIF JPEG's start
  const std::string path = testenv::freshDir("old") + "/old.section";
  ASSERT_EQ(pf::openFile(path.c_str(), pf::openCreateNew, &own.oldFile), pf::errSuccess);
  ASSERT_EQ(blobWriteSection(&old, own.oldFile, 0), stOk);
  ASSERT_EQ(blobReadIndex(&own.oldBlobs, 0, own.oldFile, blobSectionSize(&old)), stOk);
  blobCloseWriter(&old);
  // Static because TearDown closes the writer through own.previewWriter after this body has
  // returned; a local one would be gone by then.
  static blobWriter fresh{};
  ASSERT_EQ(blobOpenWriter(&fresh, false), stOk);
  own.previewWriter = &fresh;

  itemInfo f = file(100, 5000, 6000);
  EXPECT_TRUE(reuse(&f, u"a.jpg"));
  EXPECT_TRUE(f.flags & itemFlagPreview);
  EXPECT_EQ(r.previewCount, 1u);
  EXPECT_EQ(r.previewBytes, 5u);
}

}  // namespace
