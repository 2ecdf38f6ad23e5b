/*
 * Checks label names, text entries, serial numbers and tool letters against stores that the tests
 * fill themselves. Each test empties the store it needs, sets entries by id and type, and compares
 * what the public functions return. The tables list ordinary input next to the edges: missing ids,
 * a wrong type, a counter that is no number and one that overflows.
 */
#include "prefs/optionsLabels.h"

#include <gtest/gtest.h>

#include <string>

#include "core/stringStores.h"
#include "prefs/prefsEnv_test.h"

namespace {


// The store emptied, as the test builds it.
FDA* emptied(FDA* store) {
  memFreeFDA(store);
  memInitFDA(store, 1200, false);
  return store;
}

void setEntry(FDA* store, uint32_t id, uint32_t type, const std::u16string& t) {
  ASSERT_EQ(fdaSetString(strFromView(t), store, id, type, -1, 0, true), 0);
}

using Labels = prefsTest;

TEST_F(Labels, NamesByNumber) {
  FDA* labels = &optRecord()->labels;
  memFreeFDA(labels);
  EXPECT_EQ(text(optGetLabelName(1)), u"") << "no store";
  emptied(labels);
  setEntry(labels, 0, optLabelType, u"Movie");
  setEntry(labels, 2, optLabelType, u"Other Video");
  setEntry(labels, 4, optLabelType, u"Sounds");
  setEntry(labels, 14, optLabelType, u"Junk");
  // The id fits label 4 but the type does not, so label 4 has to read as empty: both must match.
  setEntry(labels, 3, 1, u"wrong type");
  struct Case {
    uint32_t n;
    std::u16string name;
  } cases[] = {{0, u""}, {1, u"Movie"}, {2, u""}, {3, u"Other Video"}, {4, u""}, {5, u"Sounds"}, {15, u"Junk"},
               {16, u""}, {0xFFFFFFFF, u""}};
  for (const Case& c : cases) EXPECT_EQ(text(optGetLabelName(c.n)), c.name) << c.n;
}

// The copies are cut to the caller's buffer; an empty text leaves it alone.
TEST_F(Labels, CopiesFitTheCallersBuffer) {
  FDA* entries = emptied(&optRecord()->textEntries);
  emptied(&optRecord()->labels);
  const std::u16string forty = u"A title of exactly forty characters, ok.";
  ASSERT_EQ(forty.size(), 40u);
  setEntry(entries, 0, optTextEntryType, forty);
  setEntry(entries, 1, optTextEntryType, u"Genre");
  setEntry(&optRecord()->labels, 5, optLabelType, u"Book");

  // One element longer than the size passed on. With size 30 the text may take 29 characters and
  // the terminator, and the last element must still hold its '#'.
  char16_t buf[31];
  std::fill(std::begin(buf), std::end(buf), u'#');
  EXPECT_EQ(optCopyTextEntry(0, buf, 30), 0);
  EXPECT_EQ(std::u16string(buf), forty.substr(0, 29));
  EXPECT_EQ(buf[30], u'#');
  EXPECT_EQ(optCopyTextEntry(1, buf, 30), 0);
  EXPECT_EQ(std::u16string(buf), u"Genre");
  EXPECT_EQ(optCopyLabelName(6, buf, 30), 0);
  EXPECT_EQ(std::u16string(buf), u"Book");

  std::fill(std::begin(buf), std::end(buf), u'#');
  // Four calls that must leave the buffer alone: a missing entry, label 0, a size of 0 and a null
  // buffer.
  EXPECT_EQ(optCopyTextEntry(4, buf, 30), 0);
  EXPECT_EQ(optCopyLabelName(0, buf, 30), 0);
  EXPECT_EQ(optCopyTextEntry(0, buf, 0), 0);
  EXPECT_EQ(optCopyTextEntry(0, nullptr, 30), 0);
  EXPECT_EQ(buf[0], u'#');
}

TEST_F(Labels, SerialNumbersCountOn) {
  struct Case {
    std::u16string prefix, counter, suffix;
    // The number handed out is the counter text as it stands; only the next one is calculated. So
    // "  007b" is returned unchanged, then read as 7 and stored as 8, "x9" counts as 0 and is
    // followed by 1, and 4294967295 wraps to 0 in 32 bits.
    std::u16string first, second, after;
  } cases[] = {
      {u"CD-", u"41", u"/A", u"CD-41/A", u"CD-42/A", u"43"},
      {u"", u"1", u"", u"1", u"2", u"3"},
      {u"", u"x9", u"", u"x9", u"1", u"2"},
      {u"", u"  007b", u"", u"  007b", u"8", u"9"},
      {u"N", u"", u"", u"N", u"N1", u"2"},
      {u"", u"4294967295", u"", u"4294967295", u"0", u"1"},
  };
  for (const Case& c : cases) {
    // A new record for each case, whose text entries are then emptied so that no default prefix or
    // suffix mixes in.
    optReleaseRecord();
    FDA* entries = emptied(&optRecord()->textEntries);
    if (!c.prefix.empty()) setEntry(entries, optTextSerialPrefix, optTextEntryType, c.prefix);
    if (!c.counter.empty()) setEntry(entries, optTextSerialCounter, optTextEntryType, c.counter);
    if (!c.suffix.empty()) setEntry(entries, optTextSerialSuffix, optTextEntryType, c.suffix);
    EXPECT_EQ(text(optNextTextNumber()), c.first);
    EXPECT_EQ(text(optNextTextNumber()), c.second);
    EXPECT_EQ(text(optGetTextEntry(optTextSerialCounter)), c.after);
  }
}

TEST_F(Labels, ToolLetters) {
  optionsRecord* r = optRecord();
  struct Case {
    bool generator;
    uint8_t genFFmpeg, genRaw, genMovies, ffmpegFound, xpdf, disarmRaw, disarmQT, sevenZip;
    bool rawHere;
    const char16_t* letters;
  } cases[] = {
      {true, 1, 1, 1, 0, 0, 1, 0, 0, false, u"FlxQ-"},
      {true, 0, 0, 0, 1, 1, 0, 1, 1, true, u"f:X:7"},
      {true, 1, 1, 1, 0, 0, 0, 1, 0, false, u"FLxq-"},
      {false, 1, 1, 1, 0, 0, 0, 0, 1, false, u"f:x:7"},
      {false, 0, 0, 0, 1, 1, 1, 0, 0, true, u"FlX:-"},
      {false, 0, 0, 0, 1, 0, 0, 0, 0, true, u"FLx:-"},
  };
  for (const Case& c : cases) {
    r->genReportsFFmpeg = c.genFFmpeg;
    r->genReportsRaw = c.genRaw;
    r->genReportsMovies = c.genMovies;
    r->ffmpegFound = c.ffmpegFound;
    r->xpdfFound = c.xpdf;
    r->prfDisarmRAW = c.disarmRaw;
    r->prfDisarmQT = c.disarmQT;
    r->scan.prfScnUse7zip = c.sevenZip;
    // Static so that the lambda can read it without a capture, and assigned separately because an
    // initialiser would run only in the first round.
    static bool rawHere;
    rawHere = c.rawHere;
    prefsImagingHooks imaging{};
    imaging.rawPreviewAvailable = [] { return rawHere; };
    setPrefsImagingHooks(&imaging);
    strBlock s = optHelperLetters(c.generator);
    EXPECT_TRUE(strHasTempMark(s));
    EXPECT_EQ(text(s), c.letters);
  }
}

}  // namespace
