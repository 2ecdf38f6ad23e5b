/*
 * Checks the end-of-scan texts, the failed-files album and the counter reset against exact
 * fragments of their output. A fixture supplies a small scan of 7 items, 3 of them folders, and
 * each test changes single record fields before it builds the text again. These changes add up
 * within a test, so the order of its steps matters. The album test replaces the run hooks and
 * records what it is handed, while the reset test starts from a record filled with a nonzero
 * pattern.
 */
#include "scan/scanStats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/token.h"
#include "database/dbCatNames.h"
#include "dbCatalogs.h"
#include "database/dbCodes.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "scan/scanRead.h"
#include "scan/scanRun.h"
#include "testEnv.h"

namespace {

// Takes over the block and frees it, so the tests can build and compare a text in one expression.
std::string text(strBlock s) {
  std::string out = strToFileName(s);
  memFreeDA(&s);
  return out;
}

// The length is tested first, because the subtraction would wrap for a text shorter than the tail.
bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Holds the record and the end facts that both text helpers read; googletest builds a new fixture
// for each test, so changes to r do not carry over.
class scanStatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", testenv::freshDir("config").c_str(), 1);
    // Released after the directory is switched and before the first option is set, so the logging
    // level below is not dropped with the old record.
    optReleaseRecord();
    // A nonzero level is what brings the "Encountered" line into the summary.
    optSetInt(prfLoggingLevel, 1);
    r.form.imgPreviews = 1;
    r.form.imgPreviewSize = 256;
    // With one kind of metadata switched on, the "nm" mark stays away until a test clears the
    // form.
    r.form.imgInfos = 1;
    r.itemCount = 7;
    r.folderCount = 3;
  }
  void TearDown() override { optReleaseRecord(); }
  std::string line(statusCode status, uint32_t format = 0) { return text(scnStatsLine(r, facts, format, status)); }
  // The ticks 1000 and 4000 give the "in 3 seconds" that SummaryParts looks for.
  std::string summary(statusCode status) { return text(scnSummaryText(r, facts, 1000, 4000, 4, status)); }

  ScanRecord r{};
  // 0x24 * 7 is 252, the 000000fc in the statistics text, and 0x100 prints as 00000100.
  scnEndFacts facts{0x24 * 7, 0x100, 0, 0, 0};
};

TEST_F(scanStatsTest, StatisticsLineByStatus) {
  // Only the part before the line break is compared, so this covers the reader times without the
  // settings behind them.
  const std::string first = line(stOk).substr(0, line(stOk).find('\n'));
  EXPECT_EQ(first, "( T:0 / R:0 / I:0 / Q:0 / V:0 / A:0 / P:0 / B:0 / C:0 / D:0 // 0 [0]| 0)");
  struct {
    statusCode status;
    // The helper passes format 0 and the scan is not extended, so the last digit is 2 in each
    // case; only the status part differs.
    const char* tail;
  } cases[] = {{stOk, "|00002).07870714.64"}, {stCancelled, "|00002ic).07870714.64"}, {22441, "|00002|22441).07870714.64"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    const std::string s = line(c.status);
    EXPECT_TRUE(endsWith(s, c.tail)) << s;
    // Picture previews are on with 256 and movie previews are off, hence "256-0".
    EXPECT_NE(s.find(".256-0 / 000000fc.00000100:"), std::string::npos) << s;
  }
  // The format as given, 4 for an extended scan without one; a relieved old catalog.
  r.extendedFormat = 1;
  EXPECT_TRUE(endsWith(line(stOk), "|00004).07870714.64"));
  // A given format overrides the 4 that the extended record would yield.
  EXPECT_TRUE(endsWith(line(stOk, 3), "|00003).07870714.64"));
  r.oldContentMarks[scnMarkRelieved] = 1;
  // Relief is the first of the four flags, which turns "|00004" into "|10004"; the "r" behind the
  // digits comes from the old catalog's mark instead.
  r.reliefActive = 1;
  EXPECT_TRUE(endsWith(line(stCancelled), "|10004ric).07870714.64"));
  // Files read inside the program while the generator could not be started.
  r.counters.hostReads = 3;
  EXPECT_TRUE(endsWith(line(stCancelled), "|10004ric|h3).07870714.64"));
  r.counters.hostReads = 0;
}

TEST_F(scanStatsTest, KindAveragesAndTotals) {
  // 61 ms over 3 files is 20 after the integer division.
  r.counters.readerMs[2] = 10 + 20 + 31;  // three pictures
  r.counters.readerFiles[2] = 3;
  r.counters.readerMs[5] = 7;              // a time without a count shows the time
  r.counters.failedGeneratorMs = 9;
  const std::string s = line(stOk);
  EXPECT_NE(s.find(" I:20 /"), std::string::npos) << s;
  EXPECT_NE(s.find(" A:7 /"), std::string::npos) << s;
  // The total of 61 + 7 is 68 ms, but only the 3 counted pictures divide it, which gives 22. The 9
  // is the generator's failed time and stays out of the total.
  EXPECT_NE(s.find("// 22 [68]| 9)\n"), std::string::npos) << s;
  // An empty form switches off previews and metadata together, so both sizes become 0 and "nm"
  // appears.
  r.form = scanForm{};
  EXPECT_NE(line(stOk).find(".0-0nm / "), std::string::npos);
}

TEST_F(scanStatsTest, SummaryParts) {
  std::string s = summary(stCancelled);
  // rfind from position 0 matches only at the very start, so this is a test for a prefix.
  EXPECT_EQ(s.rfind("Cataloged 4 files and 3 folders with ", 0), 0u) << s;
  EXPECT_NE(s.find(" in 3 seconds. ("), std::string::npos) << s;
  EXPECT_NE(s.find("\nEncountered 0 images"), std::string::npos);
  EXPECT_NE(s.find("\nRead metadata from 0 files, gathered"), std::string::npos);
  // Neither isUpdate nor catalogId is set yet, so the QuickUpdate part must be missing.
  EXPECT_EQ(s.find("QuickUpdate"), std::string::npos) << "a new catalog";
  EXPECT_EQ(s.find("prematurely aborted"), std::string::npos);
  EXPECT_TRUE(endsWith(s, "ic).07870714.64"));

  s = summary(22441);
  // The line breaks at both ends prove that the failure stands on a line of its own.
  EXPECT_NE(s.find("\nThe scan was not completed, but encountered errors and was prematurely aborted. (22441)\n"),
            std::string::npos)
      << s;

  // An update: QuickUpdate's time in seconds above 100,000 ms, the old catalog relieved.
  r.isUpdate = 1;
  r.catalogId = 5;
  r.form.useQuickUpdate = 1;
  // Above the limit of 100,000 ms, so the text must read 150 sec.
  r.counters.quickUpdateMs = 150000;
  r.counters.quickUpdateMatches = 4;
  r.counters.quickUpdateReused = 3;
  // Fills the marker inside the parentheses with ", 2 illegal".
  r.oldDiscardedPreviews = 2;
  r.oldContentMarks[scnMarkRelieved] = 1;
  r.oldFileCount = 1234;
  r.oldCreatedBy = 0x57070807;
  r.generatorFailures = 2;
  r.counters.metadataBytes = 2048;
  s = summary(stOk);
  EXPECT_NE(s.find("QuickUpdate found 4 and processed 3 items (with 0 previews, 2 illegal) in 150 sec."),
            std::string::npos)
      << s;
  EXPECT_NE(s.find(" (org: 1,234 / 0 | "), std::string::npos) << s;
  EXPECT_NE(s.find("[r] ; "), std::string::npos) << s;
  EXPECT_NE(s.find("files (2"), std::string::npos) << s;
  // The line break directly after the bracket shows that the 7z marker was replaced by nothing.
  EXPECT_NE(s.find(" [2mdgx]\n"), std::string::npos) << s;
  // The details of the old catalog must follow this sentence too, not only the QuickUpdate counts.
  r.form.useQuickUpdate = 0;
  EXPECT_NE(summary(stOk).find("\nQuickUpdate was switched off, a full update was performed. (org: "),
            std::string::npos);

  // Without logging the kinds go; what was read stays.
  optSetInt(prfLoggingLevel, 0);
  s = summary(stOk);
  EXPECT_EQ(s.find("Encountered"), std::string::npos);
  EXPECT_NE(s.find("Read metadata from"), std::string::npos);

  // An audio CD: what its step found, in place of the files' lines; a
  // cover alone is no finding.
  optSetInt(prfLoggingLevel, 1);
  r.foundCover = 1;
  EXPECT_EQ(summary(stOk).find(" were found and processed"), std::string::npos);
  r.foundCdText = r.foundMcn = 1;
  s = summary(stOk);
  EXPECT_NE(s.find("\nCD-TEXT, MCN, coverArt were found and processed on/for this disc.\n"), std::string::npos) << s;
  EXPECT_EQ(s.find("Read metadata from"), std::string::npos);
  EXPECT_EQ(s.find("Encountered"), std::string::npos);
  // The fields are set in another order than the names are expected in, since the text follows its
  // own table.
  r.foundCover = 0;
  r.foundFreedb = r.foundIsrc = r.foundMusicBrainz = 1;
  EXPECT_NE(summary(stOk).find("\nCD-TEXT, ISRC, MCN, MusicBrainz, freeDB were found"), std::string::npos);
}

// Global because the hook is a lambda without captures and has no other way to hand its arguments
// back to the test.
struct albumCall {
  std::string name;
  std::vector<Token> tokens;
} g_album;

TEST(scanFailedFiles, AlbumNamedAfterTheCatalog) {
  dbTestStorage storage;
  const uint32_t id = dbTestAdd(dbTestNewHeader(), {{ceName, "Holiday"}});
  scnRunHooks h{};
  h.albumFromTokens = [](const strBlock& name, const DA* tokens) -> statusCode {
    g_album.name = strToFileName(name);
    // The tokens are copied one by one, since scnFailedFilesAlbum frees its list after the hook
    // returns.
    for (uint64_t i = 0; i < tokens->count; ++i) g_album.tokens.push_back(*static_cast<const Token*>(memAtDA(tokens, i)));
    return stOk;
  };
  scnSetRunHooks(&h);
  DA ids{};
  // An empty list is refused before the hook is reached, so g_album is still untouched for the
  // checks below.
  EXPECT_EQ(scnFailedFilesAlbum(id, &ids), stNotFound);
  ASSERT_EQ(memInitDA(&ids, sizeof(uint32_t), 4, false), stOk);
  for (uint32_t item : {4u, 9u, 12u}) memAppendDA(&ids, &item);
  EXPECT_EQ(scnFailedFilesAlbum(id, &ids), stOk);
  memFreeDA(&ids);
  // The hooks are taken back before the local h goes out of scope.
  scnSetRunHooks(nullptr);
  // Only the length is compared, because the date changes from day to day but has eight digits on
  // each of them.
  ASSERT_EQ(g_album.name.size(), std::string("Holiday.20122026.failedFiles").size()) << g_album.name;
  EXPECT_EQ(g_album.name.rfind("Holiday.", 0), 0u);
  EXPECT_TRUE(endsWith(g_album.name, ".failedFiles"));
  ASSERT_EQ(g_album.tokens.size(), 3u);
  EXPECT_EQ(g_album.tokens[1].kind, tokenKindItem);
  // id2 carries the catalog and id3 the item; the second token must be the second id of the list,
  // so the order is kept.
  EXPECT_EQ(g_album.tokens[1].id2, id);
  EXPECT_EQ(g_album.tokens[1].id3, 9u);
}

}  // namespace

TEST(scanResetCounters, EveryCountOfAScanStartsFromZero) {
  ScanRecord r{};
  // The pattern makes a field that the reset forgets show up as nonzero.
  std::memset(&r, 0xA5, sizeof r);
  // The pattern is neither a valid pointer nor a valid block, so both members are emptied before
  // anything can follow them.
  r.own = nullptr;
  r.startPath = strBlock{};
  // Copied after the fill, so these hold the pattern and reveal a reset that clears too much.
  const scanForm form = r.form;
  const uint32_t scanId = r.scanId, catalogId = r.catalogId;
  EXPECT_EQ(scnResetCounters(&r), stOk);
  const uint8_t* c = reinterpret_cast<const uint8_t*>(&r.counters);
  // Each byte of the struct has to be zero, which covers counters added to it later; the single
  // fields below must be listed by hand.
  EXPECT_EQ(std::count(c, c + sizeof r.counters, 0), ptrdiff_t(sizeof r.counters));
  const uint8_t* k = reinterpret_cast<const uint8_t*>(&r.kindStats);
  EXPECT_EQ(std::count(k, k + sizeof r.kindStats, 0), ptrdiff_t(sizeof r.kindStats));
  for (uint64_t v : {uint64_t(r.audioCdMark), uint64_t(r.dvdVideoMark), uint64_t(r.ipodMark), uint64_t(r.statsOn),
                     uint64_t(r.folderCount), uint64_t(r.itemCount), r.scannedBytes, uint64_t(r.generatorId),
                     uint64_t(r.generatorFailures), uint64_t(r.generatorDown), r.previewBytes,
                     uint64_t(r.previewCount), uint64_t(r.reliefActive), uint64_t(r.sizeGuardDone),
                     uint64_t(r.textPreviewDialled), uint64_t(r.stopScan), uint64_t(r.tempWatch),
                     uint64_t(r.tempCheckStep), r.tempCheckBytes, uint64_t(r.tempCheckTick),
                     uint64_t(r.missingFolders), uint64_t(r.keptPartial), uint64_t(r.trackParentId),
                     uint64_t(r.foundCdText), uint64_t(r.foundIsrc), uint64_t(r.foundMcn),
                     uint64_t(r.foundMusicBrainz), uint64_t(r.foundCover), uint64_t(r.foundFreedb)})
    EXPECT_EQ(v, 0u);
  // What the scan was asked to do stays.
  EXPECT_EQ(std::memcmp(&r.form, &form, sizeof form), 0);
  EXPECT_EQ(r.scanId, scanId);
  EXPECT_EQ(r.catalogId, catalogId);
}
