/*
 * Checks the option table and the stored form of options against expectations written out by hand.
 * The OptionTable tests parse a text listing of ids, names and kinds and compare it with the built
 * table, the record's fields and the scan switches. The RegistryForm tests send values through the
 * read, write and delete functions, or plant raw bytes in the settings store first, and then
 * compare statuses and contents. Where a read must fail, they also look at whether the caller's
 * own data stayed as it was.
 */
#include "prefs/optionsRegistry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/settingsStore.h"
#include "prefs/optionsFields.h"
#include "prefs/prefsEnv_test.h"
#include "system/utilityRegistry.h"

namespace {

// The stored options as designed: a value kind, then its ids and value names.
const char* const kDesignedTable = R"(
optKindBool:
  1 prfScanVersionInfo, 2 prfScanArcZip, 5 prfQryFreedb, 6 prfScnMp3, 7 prfScnImgInfos, 8
  prfScnIgnoreInvisible, 10 prfSortTreeView, 11 prfPlaySound, 13 prfScanArcCab, 14 prfScnUseAspi, 15
  prfShowToolTips, 16 prfScanArcTar, 17 prfUseQlc, 18 prfKeepCatsLoaded, 19 prfUseAutoSync, 21
  prfInspectorIsOpen, 22 prfScnImgPreviews, 26 prfConfirmScanOpts, 28 prfUseQuickTimeOverride, 29 prfScnMD5,
  40 prfCheckUpdatesAuto, 45 prfRorOdovedIsOpen, 55 prfFindIsOpen, 59 prfScnMoviePreviews, 67
  prfExportKmzMetadata, 68 prfExportKmzTime, 69 prfSortSimulateExplorer, 71 prfScnIgnoreMacBundles, 75
  prfInspectorIsDocked, 76 prfFindIsDocked, 77 prfScnTextPreviews, 80 prfFndItemDblClkShowInCatalog, 81
  prfHideSatellitesOnDeactivate, 83 prfScnShowPerformanceStats, 84 prfAskForPartialCatalogs, 85
  prfQueryMusicBrainz, 86 prfScnReadCDTEXT, 87 prfScnReadISRC, 88 prfScnUseQuickUpdate, 89 prfShowDebugMenu,
  90 prfScnIdentifyBContent, 91 prfAutoUpdateIsOpen, 93 prfScnAucdReadCoverArt, 94 prfScnAucdReadCoverArtA, 97
  prfKeepRecentQuickFinds, 100 prfKeywordsIsOpen, 107 prfPeopleIsOpen, 109 prfPresetsIsOpen, 111
  prfAnnotationsIsOpen, 113 prfCollectionsIsOpen, 114 prfQuickFindInSelection, 115
  prfFindDefaultToDetailsView, 123 prfUseContentSpecificLvView, 311 prfShowListIcons, 344 prfScanArcRar, 359
  prfScnMovieInfos, 386 prfScnIgnoreVOB, 387 prfScnIgnoreTS, 392 prfPiCnvMetaData, 393 prfScnIgnoreCode, 394
  prfScnIgnoreXML, 395 prfScnIgnorePDFparser, 396 prfScnIgnoreWord, 397 prfScnIgnoreMOVmetadata, 399
  prfScnXpdfReadContent, 400 prfScnXpdfReadThumbnail, 402 prfMapInspectorIsOpen, 405 prfUseColoredLabels, 407
  prfUseDecimalBytes, 408 prfUseSIbyteUnits, 409 prfScnIgnoreIcons, 410 prfUseVolumeIDs, 414
  prfScnAskShellThumbs, 415 prfScnIgnoreMTS, 417 prfScnFFmpegReadThumbnail, 420 prfScnUse7zip, 422
  prfUseOldFileDialogs, 423 prfScnIgnoreEXIForientation, 424 prfScnFFmpegFFFF, 425 prfSortTags, 426
  prfConfirmDeletion, 427 prfScnStoreFailedIDs, 428 spExtFmtWasWarned, 429 prfScnThoroughQkUpd, 430
  prfDoAutoUpdate, 431 prfDoAutoUpdateSerialized, 432 prfDoAutoUpdateSerializedAll, 433 prfAllowEditIPTC, 434
  prfSaveIPTCinFiles, 435 prfScnIgnoreXMPinMOV, 437 prfDoAutoUpdateStoredSettings, 438
  prfPreferStoredSettings, 443 prfLogAutoSync, 444 prfLogKeepArchives, 445 prfLogRemoveOldArchives, 446
  prfScnIgnoreRTF, 448 prfScnQupdCheckXMPsidecars, 449 prfAlwaysRenameLinkedFiles, 451 prfIsOffline, 452
  prfDisplayFilterIsOpen, 453 prfScnPreferMP4coverArt, 454 prfScnFileNotFoundIsScanError, 455
  prfKeywordsKeepOnTop, 456 prfRorOdovedKeepOnTop, 457 prfScnIgnoreEbookArchives, 458 prfAupdExtensiveLogging,
  459 prfScnReadZipWith7zip, 462 prfPeopleKeepOnTop, 463 prfPresetsKeepOnTop, 464 prfScnReadRAWwithXFT, 465
  prfStorePresetsLocally, 466 prfScnQupdIgnoreCreationDates, 469 prfMainWndMax, 470 prfEnableFileDelete, 471
  prfAnnotationsKeepOnTop, 472 prfConfirmMultiItemEdits, 473 prfScnReadBooksEPUB, 474 prfScnReadBooksComix,
  475 prfInspectorShowTooltips, 476 prfInspectorShowTooltipsEdit, 477 prfPreserveModificationDate, 480
  prfKeywordsAutoAdd, 481 prfPeopleAutoAdd, 482 prfAnnotationsAutoAdd, 483 prfScnXFTdisarmLargeFileSupport,
  484 prfDndExcludeLongPaths, 485 prfScnDiscoverSequences, 488 prfSearchSmallCatsFirst, 489 prfPiCnvStoredPvw,
  490 prfPiCnvKeepDates, 555 prfWriteExtendedCatalogs, 7232 prfPreferXMP, 7233 prfDisarmXMP, 7234
  prfDisarmRAW, 7235 prfDisarmFLAC, 7236 prfDisarmQT, 7237 prfDisarmDS, 7238 prfDisarmXFT, 7239 prfDisarmIFW
optKindDword:
  20 prfAutoSyncDelay, 23 prfScnImgPrvSize, 24 prfMainListViewStyle, 30 prfLastUsedGPSdistance, 31
  prfLastUsedGPSunit, 39 prfDspImgThumbnailSize, 41 prfLastUpdateCheck, 46 prfLoggingLevel, 48
  prfExportKmzThumbSize, 51 prfSlideShowViewer, 57 prfMainWndDisplayMode, 58 prfFindWndDisplayMode, 60
  prfScnMoviePrvSize, 61 prfScnMoviePrvPrcnt, 65 prfLocrPrivacy, 66 prfLocrSize, 78 prfScnTextPrvSize, 79
  prfLastUsedMapMode, 82 prfFindDisplayPerformance, 95 prfLastUsedMapInspMapMode, 96 prfQuickFindMode, 116
  prfFindListViewStyle, 124 prfMainListViewCatFldStyle, 314 prfMainWndVBarPos, 323 prfFreedbNumSites, 324
  prfFreedbPrefSiteID, 326 spPrfVersion, 330 prfLabelsSize, 343 prfMemUsage, 345 prfScnMaxNumParallel, 352
  prfCstFldSize, 388 prfThumbnailsHqThreshold, 389 prfPiCnvFormat, 390 prfPiCnvSize, 391 prfPiCnvQuality, 439
  prfKeywordsInspTgt, 440 prfKeywordsItemsTgt, 441 prfKeywordsStgAreaTgt, 460 prfCtShtFrameWaitMs, 571
  prfMainWndTvDisplayMode, 1000 prfMainWndLeftBarPos, 1001 prfMainWndRightBarPos, 1002
  prfMainWndLeftHrzBarPos, 1003 prfMainWndRightHrzBarPos
optKindWide:
  27 prfScanLastPathScanned, 34 RootCatFolder, 47 prfLogFilePath, 62 prfLocrUserName, 398 prfScnXpdfPath, 416
  prfScnFFmpegPath, 421 prfSevenZipPath, 447 prfCustomTempPath
optKindAnsi:
  42 prfVersionToSkip, 310 spApplicationPath, 325 prfFreedbUserMail, 934 RootCatFolder
optKindPair:
  312 prfMainWndPos, 313 prfMainWndWidth, 315 prfFindWndPos, 316 prfFindWndWidth
optKindRect:
  53 prfRorOdovedWinRect, 54 prfInspectorWinRect, 56 prfFindWinRect, 92 prfAutoUpdateDlgRect, 101
  prfKeywordsDlgRect, 108 prfPeopleDlgRect, 110 prfPresetsDlgRect, 112 prfAnnotationsDlgRect, 385
  prfMainWndRect, 467 prfMainWndBB, 468 prfMainWndBBM, 487 prfDspCstFilterDlgRect
optKindQword:
  72 prfScnMaxFileSize, 317 prfFindColWidths, 318 prfMainColWidths, 327 prfMainColWidthsData, 328
  prfMainColWidthsAudio
optKindBlob:
  322 prfFreedbSites, 331 prfLabels, 332 prfExport, 346 prfLvColsCF, 347 prfLvColsCat, 348 prfLvColsAudio, 349
  prfLvColsFind, 353 prfCstFlds, 403 prfRecentQuickFinds, 406 prfLabelColors, 442 prfLvColsAupd, 461
  prfMovieContactSheetCfg, 478 prfInspectorVisibleElements, 479 prfMovieConversionConfig, 486
  prfDspCustomFilterSet, 834 prfRecentRCFs
optKindProtected:
  63 prfLocrPasswd
)";

// The kind is kept as the spelling of its enumerator, so a mismatch prints a readable name.
struct designedRow {
  std::string name;
  std::string kind;
};

// Splits the listing at white space, so a line may break between an id and its name.
// "optKindBool:" sets the kind, "1" the id, and "prfScanVersionInfo," loses its comma and
// completes the row. Rows are keyed by id and not by name, because RootCatFolder stands under both
// 34 and 934.
std::map<uint32_t, designedRow> designedTable() {
  std::map<uint32_t, designedRow> rows;
  std::istringstream in(kDesignedTable);
  std::string token, kind;
  uint32_t id = 0;
  // Tells whether the next plain token is an id or the name that belongs to the id just read.
  bool haveId = false;
  while (in >> token) {
    while (!token.empty() && token.back() == ',') token.pop_back();
    if (token.back() == ':') {
      kind = token.substr(0, token.size() - 1);
    } else if (!haveId) {
      // std::stoul throws on a token that does not start with a number, so a listing that lost an
      // id fails the test instead of shifting all later pairs.
      id = static_cast<uint32_t>(std::stoul(token));
      haveId = true;
    } else {
      // A repeated id is reported here. It would also leave the map one row short of the 233 the
      // test demands.
      EXPECT_EQ(rows.count(id), 0u) << id;
      rows[id] = designedRow{token, kind};
      haveId = false;
    }
  }
  return rows;
}

// Spelled like the headings of the listing, since the tests compare the two as text. optKindNone
// falls to the default and matches no heading.
const char* kindName(optValueKind k) {
  switch (k) {
    case optKindBool: return "optKindBool";
    case optKindAnsi: return "optKindAnsi";
    case optKindWide: return "optKindWide";
    case optKindDword: return "optKindDword";
    case optKindPair: return "optKindPair";
    case optKindRect: return "optKindRect";
    case optKindQword: return "optKindQword";
    case optKindBlob: return "optKindBlob";
    case optKindProtected: return "optKindProtected";
    default: return "none";
  }
}


// Raw values are planted under this key and read back through the option functions, so it must be
// the key the registry layer uses.
const std::string kKey = "SOFTWARE\\QOR\\Orvisto";

// Puts raw bytes under a value name, as another writer could have left them.
void storeRaw(const std::string& name, uint32_t kind, const std::vector<uint8_t>& bytes) {
  ASSERT_EQ(pf::settingsWrite(pf::settingsStorePath(), kKey, name, kind, bytes.data(), bytes.size()),
            pf::storeStatus::ok);
}

// Lays the header out by hand instead of sharing the struct of the code under test, so a changed
// layout shows up. Bytes 5 to 7 stay zero. The count is taken as given and not worked out from the
// elements, which lets a case announce more than it holds.
std::vector<uint8_t> blob(uint32_t tag, uint8_t container, uint32_t elementSize, uint32_t count,
                          const std::vector<uint8_t>& elements) {
  std::vector<uint8_t> b(16, 0);
  std::memcpy(&b[0], &tag, 4);
  b[4] = container;
  std::memcpy(&b[8], &elementSize, 4);
  std::memcpy(&b[12], &count, 4);
  b.insert(b.end(), elements.begin(), elements.end());
  return b;
}

// Two FDA entries {id, length, type, data}.
std::vector<uint8_t> storeBytes() {
  // Each entry is a 12-byte head and its text: 12 + 5 for "Movie" and 12 + 2 for "TV" make 31
  // bytes, the count that the store cases below announce.
  std::vector<uint8_t> b;
  auto entry = [&](uint32_t id, uint32_t type, const std::string& data) {
    // The length is the second field, so for the first entry it lies at byte 4, where the damaged
    // store below is altered.
    uint32_t h[3] = {id, static_cast<uint32_t>(data.size()), type};
    b.insert(b.end(), reinterpret_cast<uint8_t*>(h), reinterpret_cast<uint8_t*>(h) + 12);
    b.insert(b.end(), data.begin(), data.end());
  };
  entry(0, 0, "Movie");
  entry(1, 0, "TV");
  return b;
}

using OptionTable = prefsTest;

// Compares in both directions: each built row must be in the listing, and each listed id must give
// its name and kind through optRegNameOf. The fixed count on both sides makes a missing row fail
// at once.
TEST_F(OptionTable, EveryStoredOptionHasItsDesignedNameAndKind) {
  const auto designed = designedTable();
  ASSERT_EQ(designed.size(), 233u);
  uint32_t n = 0;
  const optTableRow* t = optTable(&n);
  ASSERT_EQ(n, 233u);
  for (uint32_t i = 0; i < n; ++i) {
    auto it = designed.find(t[i].id);
    ASSERT_NE(it, designed.end()) << t[i].id;
    EXPECT_EQ(t[i].name, it->second.name) << t[i].id;
    EXPECT_EQ(kindName(t[i].kind), it->second.kind) << t[i].id;
  }
  for (const auto& [id, row] : designed) {
    optValueKind kind = optKindNone;
    EXPECT_EQ(text(optRegNameOf(id, &kind)), std::u16string(row.name.begin(), row.name.end()));
    EXPECT_EQ(kindName(kind), row.kind) << id;
  }
  // Starts as a real kind so that the loop can see it being reset. The ids are 0, gaps between
  // listed ids, and one above the last.
  optValueKind kind = optKindBlob;
  for (uint32_t id : {0u, 3u, 9u, 201u, 471u + 1000u, 9999u}) {
    EXPECT_EQ(text(optRegNameOf(id, &kind)), u"") << id;
    EXPECT_EQ(kind, optKindNone) << id;
  }
}

// The record keeps each stored option in a field that fits its kind.
TEST_F(OptionTable, StoredFieldsFitTheirKinds) {
  uint32_t n = 0;
  const optField* fields = optFields(&n);
  for (uint32_t i = 0; i < n; ++i) {
    const optField& f = fields[i];
    // Fields that are not stored need no table row, so the checks below do not apply to them.
    if (!f.stored) continue;
    optValueKind kind = optKindNone;
    // Called for the kind; the name itself is not compared here.
    text(optRegNameOf(f.id, &kind));
    ASSERT_NE(kind, optKindNone) << "field of " << f.id << " has no stored value";
    bool fits = false;
    // A kind without a case of its own, such as optKindPair, leaves fits false, so a stored field
    // of that kind would fail the test.
    switch (kind) {
      case optKindBool: fits = f.type == optFieldType::u8; break;
      case optKindDword:
        // A 32-bit stored value may live in a 16-bit or a signed field of the record.
        fits = f.type == optFieldType::u32 || f.type == optFieldType::u16 || f.type == optFieldType::s32;
        break;
      case optKindQword: fits = f.type == optFieldType::u64; break;
      case optKindRect: fits = f.type == optFieldType::rect; break;
      case optKindWide: case optKindProtected: fits = f.type == optFieldType::str; break;
      case optKindAnsi: fits = f.type == optFieldType::ansi; break;
      // A block value can back three shapes of field: a list, a store or a block of bytes.
      case optKindBlob:
        fits = f.type == optFieldType::list || f.type == optFieldType::store || f.type == optFieldType::block;
        break;
      default: break;
    }
    EXPECT_TRUE(fits) << f.id;
    // Looking the id up must lead back to this very field. If two stored fields shared an id, one
    // of them would fail here.
    EXPECT_EQ(optStoredField(f.id), &f) << f.id;
  }
}

// Each switch of the scan switches' list is a stored on/off option of its
// own name, so that its copies read and write a setting that exists.
TEST_F(OptionTable, EveryScanSwitchIsAStoredSwitchOfItsName) {
  struct row {
    uint32_t id;
    const char* name;
  };
  // The macro turns each line of the list into the setting's id and the same identifier as text,
  // so id and expected name cannot drift apart. The other macro arguments are dropped.
  const row rows[] = {
#define SCAN_SWITCH(setting, name, travel, log, text) {setting, #setting},
#include "prefs/scanSwitches.inc"
#undef SCAN_SWITCH
  };
  std::map<uint32_t, int> seen;
  for (const row& r : rows) {
    optValueKind kind = optKindNone;
    const std::string name(r.name);
    EXPECT_EQ(text(optRegNameOf(r.id, &kind)), std::u16string(name.begin(), name.end()));
    EXPECT_EQ(kind, optKindBool) << r.name;
    // The count rises to 2 at the second mention of an id, which fails with the name of the
    // switch.
    EXPECT_EQ(++seen[r.id], 1) << r.name << " is listed twice";
  }
}

using RegistryForm = prefsTest;

// For an id without a table row a read gives stInvalid, a write stNotFound and a deletion 0. The
// last line shows the other case: prfSortTags has a row but no stored value, and its read gives
// stNotFound.
TEST_F(RegistryForm, AnIdWithoutAStoredValueTouchesNothing) {
  uint32_t v = 5, size = 4;
  EXPECT_EQ(optRegRead(rtReservedSwitch, &v, &size), stInvalid);
  // Still the starting 5, so the refused read wrote nothing into the caller's variable.
  EXPECT_EQ(v, 5u);
  EXPECT_EQ(optRegWrite(rtReservedSwitch, &v, 4), stNotFound);
  EXPECT_EQ(optRegDelete(rtReservedSwitch), 0);
  EXPECT_EQ(optRegRead(prfSortTags, &v, &size), stNotFound);
}

// Values another writer left in the stored form read as designed.
TEST_F(RegistryForm, StoredFormsReadAsDesigned) {
  storeRaw("prfSortTags", optKindDword, {2, 0, 0, 0});
  storeRaw("prfPlaySound", optKindDword, {1, 0, 0, 0});
  storeRaw("prfMainWndPos", optKindDword, {50, 0, 100, 0});
  // 7 is neither on nor off, so a read that reports success without writing would be noticed.
  uint8_t b = 7;
  EXPECT_EQ(optRegRead(prfSortTags, &b, nullptr), 0);
  EXPECT_EQ(b, 0) << "a switch stored as 2 reads off";
  EXPECT_EQ(optRegRead(prfPlaySound, &b, nullptr), 0);
  EXPECT_EQ(b, 1);
  // The pair is planted as one 32-bit value, bytes 50, 0, 100, 0, with 50 in the low half and 100
  // in the high half. It reads back as two separate 32-bit numbers.
  uint32_t pair[2] = {9, 9};
  EXPECT_EQ(optRegRead(prfMainWndPos, pair, nullptr), 0);
  EXPECT_EQ(pair[0], 50u);
  EXPECT_EQ(pair[1], 100u);

  // The negative edge shows that the sign survives, as for a window partly off the screen.
  const optRect r{-3, 4, 1024, 768};
  ASSERT_EQ(optRegWrite(prfMainWndRect, &r, 16), 0);
  optRect back{};
  EXPECT_EQ(optRegRead(prfMainWndRect, &back, nullptr), 0);
  EXPECT_EQ(std::memcmp(&r, &back, 16), 0);
  // Needs more than 32 bits, so a value cut to its low half would come back different.
  const uint64_t q = 0x123456789ull;
  ASSERT_EQ(optRegWrite(prfScnMaxFileSize, &q, 8), 0);
  uint64_t qb = 0;
  EXPECT_EQ(optRegRead(prfScnMaxFileSize, &qb, nullptr), 0);
  EXPECT_EQ(qb, q);
}

// One process writes, a fresh one reads.
TEST_F(RegistryForm, AValueWrittenByOneProcessIsReadByAnother) {
  // The child does all the writing and hands its result over as the exit code. The parent reads
  // only after waitpid, so the value must have reached the store and not just the writer's memory.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const uint32_t delay = 12345;
    // The last character lies outside ASCII, so the round trip also tests the text's encoding.
    strBlock folder = strFromView(u"/home/u/Catalogs \u00E4");
    int rc = optRegWrite(prfAutoSyncDelay, &delay, 4) == 0 && optRegWriteString(RootCatFolder, folder) == 0 ? 0 : 1;
    // _exit leaves at once, without running the exit handlers and static destructors copied from
    // the parent or returning into the test runner.
    _exit(rc);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child that was killed has no exit code to read, so a normal exit is tested first.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  uint32_t delay = 0;
  EXPECT_EQ(optRegRead(prfAutoSyncDelay, &delay, nullptr), 0);
  EXPECT_EQ(delay, 12345u);
  EXPECT_EQ(text(optRegReadString(RootCatFolder)), u"/home/u/Catalogs \u00E4");
}

// Goes through the three text kinds: prfCustomTempPath and prfScnXpdfPath are wide,
// prfVersionToSkip is 8-bit and prfLocrPasswd is protected. Lengths lie below, at and above the
// limit, and 0 shows that an empty text can be written and read.
TEST_F(RegistryForm, TextsKeepTheirFirst2047Characters) {
  struct Case {
    uint32_t id;
    size_t length;
    size_t back;
  } cases[] = {{prfCustomTempPath, 2000, 2000}, {prfCustomTempPath, 3000, 2047}, {prfCustomTempPath, 2047, 2047},
               {prfVersionToSkip, 3000, 2047}, {prfLocrPasswd, 2100, 2047}, {prfScnXpdfPath, 0, 0}};
  for (const Case& c : cases) {
    std::u16string t;
    // The letters run from a to z and start again, so a text that lost or shifted a character
    // differs from the expected start, which a single repeated letter would hide.
    for (size_t i = 0; i < c.length; ++i) t += char16_t(u'a' + i % 26);
    strBlock s = strFromView(t);
    EXPECT_EQ(optRegWriteString(c.id, s), 0) << c.id;
    memFreeDA(&s);
    EXPECT_EQ(text(optRegReadString(c.id)), t.substr(0, c.back)) << c.id << " " << c.length;
  }
  // A text kept by the earlier writer in 8 bits reads in the ANSI code page.
  storeRaw("prfVersionToSkip", optKindAnsi, {'7', '.', 0xE9});
  // The planted bytes have no terminator, and 0xE9 must become U+00E9.
  EXPECT_EQ(text(optRegReadString(prfVersionToSkip)), u"7.\u00E9");
  EXPECT_EQ(text(optRegReadString(prfSortTags)), u"") << "nothing stored";
}

// The photo service's password lies protected in the store and in no log line.
TEST_F(RegistryForm, TheProtectedPasswordRoundTripsWithoutClearText) {
  std::vector<std::string> lines;
  // Static, so the lambda given to the log can reach it without capturing anything. It points at
  // the local list, which collects each log line as it is written.
  static std::vector<std::string>* sink;
  sink = &lines;
  logSetTap([](const char* l, size_t n) { sink->emplace_back(l, n); });
  const std::u16string secret = u"Sesam-\u00F6ffne-dich-42";
  strBlock s = strFromView(secret);
  ASSERT_EQ(optRegWriteString(prfLocrPasswd, s), 0);
  memFreeDA(&s);
  // The round trip comes first: finding no clear text later means little unless the password was
  // really stored.
  EXPECT_EQ(text(optRegReadString(prfLocrPasswd)), secret);
  // The tap is taken off before the local list it fills goes away.
  logSetTap(nullptr);
  // Done before the store is opened below as an ordinary file.
  pf::settingsCloseThread();

  std::ifstream f(storePath(), std::ios::binary);
  std::string db((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // A write-ahead log can hold pages that have not reached the main file yet, so the side files
  // are searched as well. A side file that does not exist adds nothing.
  for (const char* wal : {"-wal", "-shm"}) {
    std::ifstream w(storePath() + wal, std::ios::binary);
    db.append((std::istreambuf_iterator<char>(w)), std::istreambuf_iterator<char>());
  }
  // Finding the value's name proves that the search covers the right bytes; over an empty file the
  // two checks for clear text would pass for no reason.
  ASSERT_NE(db.find("prfLocrPasswd"), std::string::npos);
  // The first six characters as they lie in UTF-16, 12 bytes. The 8-bit spelling is looked for
  // separately, because either form would give the password away.
  const std::string utf16(reinterpret_cast<const char*>(u"Sesam-"), 12);
  EXPECT_EQ(db.find(utf16), std::string::npos);
  EXPECT_EQ(db.find("Sesam"), std::string::npos);
  // The search word is plain ASCII, so it would match in a log line whatever the encoding of the
  // letter that follows it in the password.
  for (const auto& l : lines) EXPECT_EQ(l.find("Sesam"), std::string::npos) << l;
}

// Takes a list and a store through the registry, each in its own container, and compares both the
// loaded contents and, for the list, the exact stored bytes.
TEST_F(RegistryForm, ListsRoundTripInTheirContainers) {
  DA list{};
  memInitDA(&list, 12, 4, false);
  for (uint16_t i = 0; i < 3; ++i) {
    // Six 16-bit numbers make one element of 12 bytes. The first and fourth differ from element to
    // element, so swapped or repeated elements would show.
    uint16_t e[6] = {uint16_t(100 + i), 8192, 65, i, 1, 0};
    memAppendDA(&list, e);
  }
  EXPECT_EQ(optListToRegistry(prfLvColsCF, &list, nullptr), 0);
  pf::storeValue raw;
  ASSERT_EQ(pf::settingsRead(pf::settingsStorePath(), kKey, "prfLvColsCF", &raw), pf::storeStatus::ok);
  // Pins the stored form itself: the tag, container 0x6F, element size 12, count 3 and then the 3
  // * 12 = 36 bytes of the elements. A writer and a reader that changed together would still fail
  // here.
  EXPECT_EQ(raw.bytes, blob(0x57070807, 0x6F, 12, 3, std::vector<uint8_t>(list.data, list.data + 36)));
  DA back{};
  EXPECT_EQ(optListFromRegistry(prfLvColsCF, &back, nullptr), 0);
  // An ASSERT, because the comparison of 36 bytes below needs all three elements to be there.
  ASSERT_EQ(memCountDA(&back), 3u);
  EXPECT_EQ(back.elementSize, 12u);
  EXPECT_EQ(std::memcmp(back.data, list.data, 36), 0);
  memFreeDA(&back);

  // An empty list writes nothing and leaves the stored one.
  DA empty{};
  memInitDA(&empty, 12, 4, false);
  EXPECT_EQ(optListToRegistry(prfLvColsCF, &empty, nullptr), 0);
  EXPECT_EQ(optListFromRegistry(prfLvColsCF, &back, nullptr), 0);
  // Three elements again: writing the empty list reported 0 but did not touch the stored value.
  EXPECT_EQ(memCountDA(&back), 3u);
  memFreeDA(&back);
  memFreeDA(&empty);
  memFreeDA(&list);

  // Two entries of different length, 5 and 2 bytes, so an entry boundary that was lost would be
  // seen.
  FDA labels{};
  memInitFDA(&labels, 64, false);
  memAFDae(&labels, 0, 0, 5, "Movie");
  memAFDae(&labels, 1, 0, 2, "TV");
  EXPECT_EQ(optListToRegistry(prfLabels, nullptr, &labels), 0);
  FDA store{};
  EXPECT_EQ(optListFromRegistry(prfLabels, nullptr, &store), 0);
  // Used bytes are compared but not the capacity: a loaded store is made for just the bytes the
  // blob announces, while this one was set up with 64.
  EXPECT_EQ(store.used, labels.used);
  EXPECT_EQ(std::memcmp(store.data, labels.data, labels.used), 0);
  memFreeFDA(&store);
  memFreeFDA(&labels);
}

// A column layout from before 6.0.0 is refused, other lists are not; blobs
// that do not hold what they announce are refused and leave the caller's
// list as it was.
TEST_F(RegistryForm, DamagedOrOldBlobsAreRefused) {
  // One element of 12 bytes. Cases that announce one element are whole in size, so they must be
  // judged by their tag or container.
  const std::vector<uint8_t> column(12, 1);
  // The first entry claims 200 bytes of text in an image of 31. The blob header still agrees with
  // the size, so only the store check can refuse it.
  const std::vector<uint8_t> badStore = [] {
    std::vector<uint8_t> b = storeBytes();
    uint32_t tooLong = 200;
    std::memcpy(&b[4], &tooLong, 4);
    return b;
  }();
  // Several cases aim at the arithmetic. A count of 0x80000000 times 12 is 0 in 32 bits and would
  // look as if it fit; in 64 bits it does not. An element size of 0, or a count of 0 with a huge
  // element size, also gives a length of 0, so each is refused by a test on the element size.
  struct Case {
    const char* what;
    uint32_t id;
    const char* name;
    std::vector<uint8_t> bytes;
    // Which containers the caller passes. A blob that names a container that was not passed must
    // be refused, even when it is whole.
    bool passDA, passFDA;
    statusCode want;
  } cases[] = {
      {"old layout", prfLvColsCF, "prfLvColsCF", blob(0x57050601, 0x6F, 12, 1, column), true, false,
       stOldColumnLayout},
      {"old layout, other list", prfLvColsAupd, "prfLvColsAupd", blob(0x57050601, 0x6F, 12, 1, column), true, false,
       0},
      {"shorter than a header", prfLvColsAupd, "prfLvColsAupd", {0x07, 0x08, 0x07, 0x57, 0x6F}, true, false,
       stInvalid},
      {"fewer elements than announced", prfLvColsAupd, "prfLvColsAupd", blob(0x57070807, 0x6F, 12, 2, column),
       true, false, stInvalid},
      {"count beyond 32 bits", prfLvColsAupd, "prfLvColsAupd", blob(0x57070807, 0x6F, 12, 0x80000000u, column),
       true, false, stInvalid},
      {"element size 0", prfLvColsAupd, "prfLvColsAupd", blob(0x57070807, 0x6F, 0, 0xFFFFFFFFu, column), true,
       false, stInvalid},
      {"element larger than the stored bytes", prfLvColsAupd, "prfLvColsAupd", blob(0x57070807, 0x6F, 0x80003600u, 0, {}),
       true, false, stInvalid},
      {"unknown container", prfLvColsAupd, "prfLvColsAupd", blob(0x57070807, 0x55, 12, 1, column), true, true,
       stInvalid},
      {"store where a list is passed", prfLabels, "prfLabels", blob(0x57070807, 0xDE, 1, 31, storeBytes()), true,
       false, stInvalid},
      {"list where a store is passed", prfLabels, "prfLabels", blob(0x57070807, 0x6F, 12, 1, column), false, true,
       stInvalid},
      {"store used beyond its bytes", prfLabels, "prfLabels", blob(0x57070807, 0xDE, 1, 64, storeBytes()), false,
       true, stInvalid},
      {"damaged store", prfLabels, "prfLabels", blob(0x57070807, 0xDE, 1, 31, badStore), false, true, stInvalid},
      {"whole store", prfLabels, "prfLabels", blob(0x57070807, 0xDE, 1, 31, storeBytes()), false, true, 0},
      {"empty value", prfLvColsAupd, "prfLvColsAupd", {}, true, false, stFail},
  };
  for (const Case& c : cases) {
    // Replaces the value the previous case left under the same name, so each case reads its own
    // bytes.
    storeRaw(c.name, optKindBlob, c.bytes);
    DA list{};
    // The list starts with one element of 4 bytes, a size that no case stores, and the store below
    // with one entry, so there is something to lose.
    memInitDA(&list, 4, 2, false);
    uint32_t mark = 0xCAFE;
    memAppendDA(&list, &mark);
    FDA store{};
    memInitFDA(&store, 32, false);
    memAFDae(&store, 9, 0, 4, "keep");
    const uint64_t storeUsed = store.used;
    EXPECT_EQ(optListFromRegistry(c.id, c.passDA ? &list : nullptr, c.passFDA ? &store : nullptr), c.want) << c.what;
    // After a successful load the new contents have taken the place of the old ones, so only
    // refused blobs are held against the starting state.
    if (c.want != 0) {
      EXPECT_EQ(memCountDA(&list), 1u) << c.what;
      EXPECT_EQ(store.used, storeUsed) << c.what;
    }
    memFreeDA(&list);
    memFreeFDA(&store);
  }
  // No case stores prfLvColsCat, so this is the missing value, as opposed to the stored value of
  // size 0 that gives stFail above.
  DA none{};
  EXPECT_EQ(optListFromRegistry(prfLvColsCat, &none, nullptr), stNotFound) << "nothing stored";
}

TEST_F(RegistryForm, FilterSetAndItsCheck) {
  uint8_t set[optFilterSetSize];
  // Filled with a pattern first, so a byte that the default set leaves unwritten shows up as 0xAA.
  std::memset(set, 0xAA, sizeof set);
  optDefaultFilterSet(set);
  // The ten codes and two zeros cover bytes 2 to 25; the second half, from byte 26 to 49, must be
  // all zero.
  const uint16_t first[12] = {12370, 12371, 12372, 12373, 12374, 12375, 12376, 12378, 12379, 12381, 0, 0};
  const uint16_t second[12] = {};
  EXPECT_EQ(set[0], 0);
  EXPECT_EQ(set[1], 1);
  EXPECT_EQ(std::memcmp(set + 2, first, 24), 0);
  EXPECT_EQ(std::memcmp(set + 26, second, 24), 0);
  EXPECT_TRUE(optCheckFilterSet(set)) << "accepted until the display filter registers";
  prefsFrameHooks frame{};
  // Stands in for the display filter. It accepts a set whose byte 2 is 0x52, the low byte of
  // 12370, so the default set passes.
  frame.filterCheckKinds = [](const uint8_t* s) { return s[2] == 0x52; };
  setPrefsFrameHooks(&frame);
  EXPECT_TRUE(optCheckFilterSet(set));
  // One changed byte turns the answer, which shows that the result comes from the registered check
  // and not from a fixed yes.
  set[2] = 0;
  EXPECT_FALSE(optCheckFilterSet(set));
}

// Stores all tuning options and one other switch, resets, and expects only the other switch to
// remain.
TEST_F(RegistryForm, TheResetDeletesExactlyTheTuningValues) {
  // Written as numbers and not taken from the list in the code under test, so an option dropped
  // from or added to that list by mistake is noticed.
  const uint32_t tuning[] = {386, 415, 387, 393, 394, 395, 396, 28,   414,  397,  453,  429, 7233, 7234, 7235, 7236, 7237,
                             7238, 7239, 410, 422, 423, 424, 427, 83, 90, 448, 466, 483, 484, 488, 454, 407, 408};
  const uint8_t on = 1;
  for (uint32_t id : tuning) ASSERT_EQ(optRegWrite(id, &on, 1), 0) << id;
  // The counterexample: a switch like the others, but not a tuning option, so a reset that deleted
  // too much would fail on it.
  ASSERT_EQ(optRegWrite(prfSortTags, &on, 1), 0);
  EXPECT_EQ(optDeleteTuningValues(), 0);
  uint8_t b;
  for (uint32_t id : tuning) EXPECT_EQ(optRegRead(id, &b, nullptr), stNotFound) << id;
  EXPECT_EQ(optRegRead(prfSortTags, &b, nullptr), 0);
}

// Fills the store with options and one foreign value, then checks that the reset takes every
// option and leaves the foreign one.
TEST_F(RegistryForm, DeletingTheStoredOptionsLeavesOtherValues) {
  uint32_t count = 0;
  const optTableRow* table = optTable(&count);
  const uint8_t value[4] = {1, 0, 0, 0};
  for (uint32_t i = 0; i < count; ++i) {
    // The same four bytes serve both kinds: a switch takes the first byte and a 32-bit value all
    // four, and both read as 1. The other kinds stay unstored, apart from the folder text below.
    if (table[i].kind == optKindBool || table[i].kind == optKindDword) {
      ASSERT_EQ(optRegWrite(table[i].id, value, table[i].kind == optKindBool ? 1 : 4), 0) << table[i].id;
    }
  }
  strBlock folder = strFromView(u"/srv/catalogs");
  ASSERT_EQ(optRegWriteString(RootCatFolder, folder), 0);
  memFreeDA(&folder);
  // Goes past the option table straight to the registry layer, because optRegWrite accepts only
  // ids that have a row.
  ASSERT_EQ(uRegWrite(0, strFromAnsi("notAnOption", 0, true), regDword, value, 4), 0);
  EXPECT_EQ(optDeleteStored(), 0);
  uint8_t b[8];
  for (uint32_t i = 0; i < count; ++i) {
    // Set afresh for each option, because a read may change it.
    uint32_t size = sizeof b;
    // Covers the whole table. Options that were never stored give stNotFound as well, so the ones
    // written above are the real test.
    EXPECT_EQ(optRegRead(table[i].id, b, &size), stNotFound) << table[i].id;
  }
  uint32_t size = sizeof b;
  EXPECT_EQ(uRegRead(0, strFromAnsi("notAnOption", 0, true), regDword, b, &size), 0) << "not an option: kept";
}

}  // namespace
