/*
 * Checks the parts of a scan's frame that need no walk: the form made from the settings, the slot
 * counters, the partial-save decision and the counted pause of the sync thread. Much of it is
 * table-driven: a row changes one thing on a fresh baseline, and SCOPED_TRACE names the row when
 * an expectation fails. The option record and the counters are shared by the whole process, so the
 * tests that change options release the record before and after, and the slot tests must leave
 * their counters at 0 for the next test.
 */
#include "scan/scanThread.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "catalogfiles/catalogFile.h"
#include "logCapture.h"
#include "prefs/optionIds.h"
#include "testEnv.h"

namespace {

// Each field of the form with the setting it comes from: the setting set
// alone to a value of its own, the field must carry it and nothing else
// may change.
TEST(scanForm, FromSettingsFieldByField) {
  using set = std::function<void(ScanSettings&)>;
  using get = std::function<uint64_t(const scanForm&)>;
  // The getter widens the field to 64 bits, so that flags, sizes and positions of different widths
  // fit one table.
  struct row {
    const char* field;
    set s;
    get g;
    uint64_t expected;
  };
// The member's name doubles as the trace text. The expected value is given apart for fields
// narrower than their setting: 0x10203 put into imgPrvSize must arrive as 0x203, its low 16 bits.
#define FX(setting, value, member, expected) \
  row { #member, [](ScanSettings& x) { x.setting = value; }, [](const scanForm& f) { return uint64_t(f.member); }, expected }
#define F(setting, value, member) FX(setting, value, member, value)
  // Some values are chosen for their width: 70000 would come back as 4464 from a 16-bit field, and
  // 0x123456789 as 0x23456789 from a 32-bit one.
  const row rows[] = {
      F(prfScanVersionInfo, 1, versionInfo),        F(prfScanArcZip, 1, arcZip),
      F(prfScanArcCab, 1, arcCab),                  F(prfScanArcTar, 1, arcTar),
      F(prfScanArcRar, 1, arcRar),                  F(prfScnIgnoreInvisible, 1, ignoreInvisible),
      F(prfScnIgnoreMacBundles, 1, packagesAsFiles), F(prfScnDiscoverSequences, 1, discoverSequences),
      F(prfScnUseQuickUpdate, 1, useQuickUpdate),   F(qupdReuse, 1, qupdReuse),
      F(prfScnThoroughQkUpd, 1, thoroughQuickUpdate), F(prfScnMD5, 1, scnMD5),
      F(folderDepth, 42, folderDepth),              F(prfScnMp3, 1, mp3Tags),
      FX(prfScnImgPrvSize, 0x10203, imgPreviewSize, 0x203), F(prfScnMovieInfos, 1, movieInfos),
      F(prfScnMoviePreviews, 1, moviePreviews),     FX(prfScnMoviePrvSize, 0x20304, moviePreviewSize, 0x304),
      F(prfScnMoviePrvPrcnt, 33, moviePreviewPosition), F(prfScnTextPreviews, 1, textPreviews),
      F(prfScnTextPrvSize, 70000, textPreviewSize), F(prfScnMaxFileSize, 0x123456789ull, maxFileSize),
      F(prfScnReadCDTEXT, 1, readCDTEXT),           F(prfScnReadISRC, 1, readISRC),
      F(prfQueryMusicBrainz, 1, queryMusicBrainz),  F(prfQryFreedb, 1, queryFreedb),
      F(prfScnAskShellThumbs, 1, shellThumbs),   F(prfScnIgnoreVOB, 1, scnIgnoreVOB),
      F(prfScnIgnoreMTS, 1, scnIgnoreMTS),             F(prfScnIgnoreTS, 1, scnIgnoreTS),
      F(prfScnIgnoreCode, 1, scnIgnoreCode),           F(prfScnIgnoreXML, 1, scnIgnoreXML),
      F(prfScnIgnorePDFparser, 1, scnIgnorePDFparser), F(prfScnIgnoreWord, 1, scnIgnoreWord),
      F(prfScnIgnoreRTF, 1, scnIgnoreRTF),             F(prfScnIgnoreMOVmetadata, 1, scnIgnoreMOVmetadata),
      F(prfScnIgnoreXMPinMOV, 1, scnIgnoreXMPinMOV),   F(prfScnIgnoreEXIForientation, 1, scnIgnoreEXIForientation),
      F(prfScnXpdfReadContent, 1, scnXpdfReadContent), F(prfScnXpdfReadThumbnail, 1, scnXpdfReadThumbnail),
      F(prfScnPreferMP4coverArt, 1, scnPreferMP4coverArt), F(prfScnFFmpegReadThumbnail, 1, scnFFmpegReadThumbnail),
      F(prfScnFFmpegFFFF, 1, noEarlyFrameRetry),           F(prfScnUse7zip, 1, use7zip),
      F(prfScnReadZipWith7zip, 1, readZipWith7zip), F(prfScnReadBooksEPUB, 1, scn7zEPUB),
      F(prfScnReadBooksComix, 1, scn7zComix),   F(prfScnReadRAWwithXFT, 1, scnReadRAWwithXFT),
      F(prfScnIdentifyBContent, 1, identifyByContent),
  };
#undef F
#undef FX
  // The baseline of the table: with all settings zero, just the two fields checked next may be
  // non-zero, which is why neither of them has a row.
  const scanForm empty = scnFormFromSettings(ScanSettings{});
  EXPECT_EQ(empty.constantOne, 1);  // always
  EXPECT_EQ(empty.iconsWanted, 1);  // icons are read unless ignored
  for (const row& r : rows) {
    SCOPED_TRACE(r.field);
    ScanSettings s{};
    r.s(s);
    const scanForm f = scnFormFromSettings(s);
    EXPECT_EQ(r.g(f), r.expected);
    // Zero without the setting proves that the value above came from the setting and is no
    // constant.
    EXPECT_EQ(r.g(empty), 0u);
  }
  // The derived fields.
  ScanSettings s{};
  s.prfScnImgPreviews = 1;
  scanForm f = scnFormFromSettings(s);
  EXPECT_EQ(f.imgPreviews, 1);
  EXPECT_EQ(f.imagesWanted, 1);  // previews alone read pictures
  EXPECT_EQ(f.imgInfos, 0);
  // Starts over, so that the previews switched on above cannot be what sets imagesWanted for the
  // metadata case.
  s = ScanSettings{};
  s.prfScnImgInfos = 1;
  s.prfScnIgnoreIcons = 1;
  f = scnFormFromSettings(s);
  EXPECT_EQ(f.imagesWanted, 1);
  EXPECT_EQ(f.iconsWanted, 0);
}

TEST(scanForm, SettledAtTheScansStart) {
  ::setenv("XDG_CONFIG_HOME", testenv::freshDir("config").c_str(), 1);
  // Released after the folder is set, so that optRecord() does not hand back a record left by an
  // earlier test.
  optReleaseRecord();
  logCapture log(2);
  ScanRecord r{};
  optRecord()->scan.prfScnMD5 = 1;
  scnSettleForm(&r);  // no settings: the global ones
  EXPECT_EQ(r.form.scnMD5, 1);
  // The loop below relies on this size being non-zero, since it marks the form as filled. With 0,
  // each later call would take the global settings again and scnMD5 would fall to 0.
  EXPECT_EQ(r.form.maxFileSize, optRecord()->scan.prfScnMaxFileSize);
  EXPECT_EQ(log.count("INV fldDepth"), 0u);
  // With the global switch off, a 1 found in the form later can only be the form's own.
  optRecord()->scan.prfScnMD5 = 0;
  // 99 is the last depth allowed; 100 and -1 lie just outside either end.
  for (int16_t depth : {int16_t(99), int16_t(100), int16_t(-1)}) {
    r.form.folderDepth = depth;
    scnSettleForm(&r);
    EXPECT_EQ(r.form.scnMD5, 1);  // a form with settings keeps them
    EXPECT_EQ(r.form.folderDepth, depth == 99 ? 99 : 0);
  }
  // One line each for 100 and -1, none for 99.
  EXPECT_EQ(log.count("INV fldDepth"), 2u);
  optReleaseRecord();
}

// The counters outlive a test, so a test that stops halfway through an ASSERT would pass its taken
// slots on to the next one. TearDown drains them.
class slotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", testenv::freshDir("config").c_str(), 1);
    optReleaseRecord();
  }
  void TearDown() override {
    int32_t c[3];
    scnSlotCounts(c);
    // Both flags are set so that the releases reach the serialized and unattended counters as
    // well. The two surplus releases do no harm, as counters stop at 0.
    for (int i = 0; i < c[0] + 2; ++i) scnSlot(-1, true, true);
    optReleaseRecord();
  }
};

TEST_F(slotTest, TakesRefusalsAndTheLimit) {
  struct take {
    bool serialized, unattended;
  };
  struct row {
    const char* what;
    bool serializedAll;
    std::vector<take> running;  // taken first
    take next;
    bool refused;
  } rows[] = {
      {"two ordinary scans", false, {{false, false}}, {false, false}, false},
      {"serialized unattended beside an unattended", false, {{false, true}}, {true, true}, true},
      {"unattended beside a serialized unattended", false, {{true, true}}, {false, true}, true},
      {"ordinary beside a serialized unattended", false, {{true, true}}, {false, false}, false},
      {"serialized attended counts as ordinary", false, {{true, false}}, {false, true}, false},
      {"all serialized: serialized beside any", true, {{false, false}}, {true, false}, true},
      {"all serialized: any beside a serialized", true, {{true, false}}, {false, false}, true},
      {"all serialized: ordinary beside ordinary", true, {{false, false}}, {false, true}, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Set for every row, because the option keeps its value from one row to the next.
    optSetBool(prfDoAutoUpdateSerializedAll, r.serializedAll);
    // A refusal here means that the row's situation never came about, so the test ends.
    for (const take& t : r.running) ASSERT_GT(scnSlot(+1, t.serialized, t.unattended), 0);
    const int32_t got = scnSlot(+1, r.next.serialized, r.next.unattended);
    EXPECT_EQ(got == -1, r.refused);
    // Only a granted take is given back. A release after a refusal would use up a running scan's
    // slot, and the clamp at 0 would hide the imbalance from the checks below.
    if (got > 0) scnSlot(-1, r.next.serialized, r.next.unattended);
    for (const take& t : r.running) scnSlot(-1, t.serialized, t.unattended);
    int32_t c[3];
    scnSlotCounts(c);
    EXPECT_EQ(c[0], 0);
    EXPECT_EQ(c[1], 0);
    EXPECT_EQ(c[2], 0);
  }
  // The limit, and releases never below 0.
  optRecord()->scan.prfScnMaxNumParallel = 2;
  // prfDoAutoUpdateSerializedAll is still on from the last row, but scans with neither flag pass
  // it, so the refusal of the third take comes from the limit alone.
  EXPECT_EQ(scnSlot(+1, false, false), 1);
  EXPECT_EQ(scnSlot(+1, false, false), 2);
  EXPECT_EQ(scnSlot(+1, false, false), -1);
  // 1 and not 2: the refused take was not counted.
  EXPECT_EQ(scnSlot(-1, false, false), 1);
  EXPECT_EQ(scnSlot(-1, false, false), 0);
  // A surplus release answers 0, never -1, which stands for a refused take.
  EXPECT_EQ(scnSlot(-1, false, true), 0);
  int32_t c[3];
  scnSlotCounts(c);
  EXPECT_EQ(c[2], 0);
}

TEST(partialSave, NewUnattendedAndUpdates) {
  // The baseline is refused by itself: sizes, previews and items have not grown, and its walk of
  // over an hour does not help a cancelled scan. Each offer below is therefore due to the row's
  // own change.
  scnPartialFacts update{};
  update.isUpdate = true;
  update.status = stCancelled;
  update.walkMs = 4000000;
  update.previewSection = 1000;
  update.previewCount = 10;
  update.itemCount = 100;
  update.oldFileSize = 100000;
  update.oldPreviewCount = 10;
  update.oldItemCount = 100;
  update.freeBytes = 1ull << 40;
  // The numbers sit at the limits. 110001 is just above 1.1 x 100000; with 2 of 10 old previews
  // discarded, 10 exceeds 1.1 x 8 = 8.8; a walk of exactly 3600000 ms is not yet over the hour;
  // free space equal to the previews is too little. The unattended row also clears isUpdate, so
  // that its refusal cannot come from the update rules.
  struct row {
    const char* what;
    std::function<void(scnPartialFacts&)> change;
    bool offer;
  } rows[] = {
      {"a new catalog", [](scnPartialFacts& f) { f.isUpdate = false; }, true},
      {"unattended", [](scnPartialFacts& f) { f.unattended = true, f.isUpdate = false; }, false},
      {"a cancelled update that did not grow, however long", [](scnPartialFacts&) {}, false},
      {"a failed update after an hour", [](scnPartialFacts& f) { f.status = stFileNotFound; }, true},
      {"a failed update within the hour", [](scnPartialFacts& f) { f.status = stFileNotFound, f.walkMs = 3600000; }, false},
      {"previews above 1.1 x the old file", [](scnPartialFacts& f) { f.previewSection = 110001; }, true},
      {"more previews than 1.1 x the old ones kept", [](scnPartialFacts& f) { f.oldDiscardedPreviews = 2; }, true},
      {"metadata read and more items", [](scnPartialFacts& f) { f.metadataRead = 1, f.itemCount = 101; }, true},
      {"more items, nothing read", [](scnPartialFacts& f) { f.itemCount = 101; }, false},
      {"no previews and more items", [](scnPartialFacts& f) { f.previewCount = 0, f.itemCount = 101; }, true},
      {"relieved anew",
       [](scnPartialFacts& f) { f.previewSection = 200000, f.relieved = true; }, false},
      {"relieved like the old one", [](scnPartialFacts& f) { f.previewSection = 200000, f.relieved = f.oldRelieved = true; }, true},
      {"no room for the previews", [](scnPartialFacts& f) { f.previewSection = 200000, f.freeBytes = 200000; }, false},
  };
  logCapture log(1);
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    scnPartialFacts f = update;
    r.change(f);
    EXPECT_EQ(scnPartialOffer(f), r.offer);
  }
  // Of all the refusals, only the one for lack of room writes this line.
  EXPECT_EQ(log.count("scn: can not offer partial save, b/c not enough space on database drive/RCF."), 1u);
}

// Two scans integrating at once: the first one's end leaves the second's pause.
TEST(syncPause, CountedPerScan) {
  // With before at 0 the count runs 1, 2, 1, 0, and the surplus resume at the end leaves it at 0.
  const uint32_t before = lsSyncThreadPauses();
  lsSyncThreadPause();
  lsSyncThreadPause();
  lsSyncThreadResume();
  EXPECT_EQ(lsSyncThreadPauses(), before + 1);
  lsSyncThreadResume();
  lsSyncThreadResume();  // a scan that never paused
  EXPECT_EQ(lsSyncThreadPauses(), before);
}

}  // namespace
